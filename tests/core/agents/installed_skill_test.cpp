/*
 * Checks how a skill file becomes a listed skill: parseFrontMatter reads the key and value lines
 * of its header, makeSkill combines them with the path, directory name and group, and sortSkills
 * orders the result using the same order that skillOrder expresses.
 */
#include "core/agents/installed_skill.hpp"

#include <gtest/gtest.h>

namespace orvane::Skills {
namespace {

TEST(Skills, ParseFrontMatter) {
    struct Case {
        const char* name;
        const char* text;
        FrontMatter expected;
    };
    // A line splits at its first colon, so name: b: c gives "b: c", and a line without a colon is
    // skipped. Values lose outer spaces but keep their quotes. With no closing marker the body is
    // read as well, which is how late replaces a.
    const Case cases[] = {
        {"no text", "", {}},
        {"no header", "name: x\n", {}},
        {"header", "---\nname: pdf\ndescription:  Reads \"PDF\" files \n---\nbody: no\n",
         {{"name", "pdf"}, {"description", "Reads \"PDF\" files"}}},
        {"spaced markers", "  ---\t\nname:a\n --- \nx: y", {{"name", "a"}}},
        {"CRLF", "---\r\nname: a\r\ndescription: b\r\n---\r\nlate: c\r\n", {{"name", "a"}, {"description", "b"}}},
        {"empty value", "---\nname: \n---\n", {{"name", ""}}},
        {"later key wins, colon in value", "---\nname: a\nname: b: c\nno colon\n---", {{"name", "b: c"}}},
        {"block marker only", "---\ndescription: |\n  line one\n---", {{"description", "|"}}},
        {"unclosed header reads the body", "---\nname: a\n# Title\nuse: when asked\nname: late\n",
         {{"name", "late"}, {"use", "when asked"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFrontMatter(c.text), c.expected) << c.name;
}

TEST(Skills, MakeSkill) {
    const auto named = makeSkill("/h/.claude/skills/pdf", "pdf", "---\nname: \ndescription: d\n---", "Perso");
    // A name that is present but empty stays empty; the directory name steps in only when the key
    // is missing, as for lint below.
    EXPECT_EQ(named, (InstalledSkill{"/h/.claude/skills/pdf", "", "d", "/h/.claude/skills/pdf", "Perso"}));
    const auto bare = makeSkill("/p/.claude/skills/lint", "lint", "just text", "Projet");
    EXPECT_EQ(bare.name, "lint");
    EXPECT_EQ(bare.description, "");
}

TEST(Skills, OrderByGroupCodePointThenLowerCasedName) {
    auto skill = [](const char* name, const char* group) {
        return InstalledSkill{name, name, "", name, group};
    };
    std::vector<InstalledSkill> skills = {
        skill("aaa", "Projet"), skill("b", "acme-tools"), skill("\xC3\x89" "clair", "Perso"),
        skill("Zeta", "Perso"), skill("alpha", "Perso"), skill("zeta", "Perso"), skill("a", "Zed"),
    };
    // Groups compare by code point, so acme-tools comes after Zed: lower-case ASCII letters follow
    // the capitals.
    sortSkills(skills);
    std::vector<std::string> order;
    for (const auto& s : skills) order.push_back(s.group + "/" + s.name);
    // Equal lower-case names keep their scan order; "zeta" before "Éclair"
    // since É lower-cases to é, past every ASCII letter.
    EXPECT_EQ(order, (std::vector<std::string>{"Perso/alpha", "Perso/Zeta", "Perso/zeta", "Perso/\xC3\x89" "clair",
                                               "Projet/aaa", "Zed/a", "acme-tools/b"}));
    EXPECT_TRUE(skillOrder(skill("x", "Perso"), skill("a", "Projet")));
    // Names equal after lower-casing must compare as equivalent. If each came before the other,
    // the order would break what sorting requires.
    EXPECT_FALSE(skillOrder(skill("Zeta", "Perso"), skill("zeta", "Perso")));
}

}  // namespace
}  // namespace orvane::Skills
