#include "core/agents/skill_filter.hpp"

#include <gtest/gtest.h>

#include "core/agents/home_path.hpp"

namespace orvane::SkillFilter {
namespace {

InstalledSkill skill(const char* name, const char* description, const char* group) {
    const std::string path = std::string("/s/") + group + "/" + name;
    return {path, name, description, path, group};
}

// In the service's order: by group code point, then lower-cased name.
const std::vector<InstalledSkill> kSkills = {
    skill("Lint", "", "Alpha"),
    skill("Deploy", "Ship it", "Perso"),
    skill("caf\xC3\xA9 tools", "", "Projet"),
    skill("x", "Personal helper", "acme"),
    skill("b", "", "beta"),
    skill("Zed", "", "zeta"),
};

std::vector<std::string> shown(std::string_view query, std::string_view language = "en") {
    const Index index(kSkills, std::string(language));
    const auto passing = index.matches(query);
    std::vector<std::string> out;
    for (const Group& g : groups(kSkills, passing))
        for (std::size_t at : g.skills) out.push_back(g.group + "/" + kSkills[at].name);
    return out;
}

TEST(SkillFilter, MatchesAndOrder) {
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"Perso/Deploy", "Projet/caf\xC3\xA9 tools", "Alpha/Lint", "acme/x", "beta/b", "zeta/Zed"}},
        // The stored group text counts, the shown title does not.
        {"perso", {"Perso/Deploy", "acme/x"}},
        {"PERSO", {"Perso/Deploy", "acme/x"}},
        {"Personal", {"acme/x"}},
        {"CAF\xC3\x89", {"Projet/caf\xC3\xA9 tools"}},
        // É decomposed is the same letter.
        {"CAFE\xCC\x81", {"Projet/caf\xC3\xA9 tools"}},
        // Accents count.
        {"cafe", {}},
        {"ship", {"Perso/Deploy"}},
        // The query is not trimmed: spaces are a query.
        {" ", {"Perso/Deploy", "Projet/caf\xC3\xA9 tools", "acme/x"}},
        {"  ", {}},
        // Paths are not searched.
        {"/s/", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.query), c.expected) << c.query;
}

TEST(SkillFilter, Folding) {
    EXPECT_EQ(fold("Stra\xC3\x9F" "e", "de"), "strasse");
    EXPECT_EQ(fold("E\xCC\x81T\xC3\x89", "fr"), "\xC3\xA9t\xC3\xA9");
    // Dotted capital I: "i̇" by default, plain "i" in Turkish.
    EXPECT_EQ(fold("\xC4\xB0", "en"), "i\xCC\x87");
    EXPECT_EQ(fold("\xC4\xB0", "tr_TR"), "i");
    EXPECT_EQ(fold("I", "tr"), "i");  // ASCII stays on the fast path
    EXPECT_EQ(fold("\xFF", "en"), "\xEF\xBF\xBD");
}

TEST(SkillFilter, GroupsLeaveOutEmptyOnesAndSortPluginsByCodePoint) {
    std::vector<InstalledSkill> skills = {skill("a", "", "zeta"), skill("b", "", "Alpha"), skill("c", "", "beta"),
                                          skill("d", "", "Projet"), skill("e", "", "\xC3\x89t\xC3\xA9"),
                                          skill("f", "", "E\xCC\x81t\xC3\xA9")};
    const std::vector<std::size_t> passing = {0, 1, 2, 4, 5};
    std::vector<std::string> order;
    std::vector<std::size_t> sizes;
    for (const Group& g : groups(skills, passing)) {
        order.push_back(g.group);
        sizes.push_back(g.skills.size());
    }
    // No Perso, Projet filtered away; both spellings of "Été" are one group,
    // after every ASCII letter.
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "zeta", "\xC3\x89t\xC3\xA9"}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 1, 2}));
}

TEST(SkillFilter, FoldingStateAndLines) {
    ExpandedGroups expanded;
    toggle(expanded, "Perso");
    EXPECT_TRUE(isUnfolded("Perso", "", expanded));
    EXPECT_FALSE(isUnfolded("acme", "", expanded));
    // A search opens every group and keeps the user's choice for later.
    EXPECT_TRUE(isUnfolded("acme", "x", expanded));
    toggle(expanded, "Perso");
    EXPECT_FALSE(isUnfolded("Perso", "", expanded));

    EXPECT_EQ(titleKey("Perso"), "config.group.personal");
    EXPECT_EQ(titleKey("Projet"), "config.group.project");
    EXPECT_EQ(titleKey("perso"), std::nullopt);

    EXPECT_EQ(emptyLine(0, 0), EmptyLine::noSkills);
    EXPECT_EQ(emptyLine(3, 0), EmptyLine::noResults);
    EXPECT_EQ(emptyLine(3, 1), EmptyLine::none);
}

TEST(HomePath, AbbreviatesAtAComponent) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann/.claude/CLAUDE.md", "/home/ann", "~/.claude/CLAUDE.md"},
        {"/home/ann/x", "/home/ann/", "~/x"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/anna/x", "/home/ann", "/home/anna/x"},
        {"/srv/p/CLAUDE.md", "/home/ann", "/srv/p/CLAUDE.md"},
        {"/x", "/", "/x"},
        {"/x", "", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(abbreviatingHome(c.path, c.home), c.expected) << c.path;
}

}  // namespace
}  // namespace orvane::SkillFilter
