/*
 * Checks the keystrokes and menu logic that steer an agent's terminal against exact expected
 * results. Schedules are compared as whole lists of millisecond offsets and texts, so a changed
 * pause or a swapped order fails. Prompts and slash commands treat a draft alike: erase it, type,
 * then put it back last. The remaining tests cover which modes, efforts and menu entries can be
 * picked.
 */
#include "core/sessions/agent_control.hpp"

#include <gtest/gtest.h>

namespace orvane::AgentControl {
namespace {

using std::chrono::milliseconds;

// Leaves out menuDigit, so a test that cares about it has to read the keystrokes themselves.
std::vector<std::pair<long long, std::string>> times(const std::vector<Keystroke>& keys) {
    std::vector<std::pair<long long, std::string>> out;
    for (const auto& k : keys) out.emplace_back(k.at.count(), k.text);
    return out;
}

TEST(AgentControl, EraseCountsCharactersNotBytes) {
    // The erase text is Ctrl-E, which goes to the end of the line, then one DEL per visible
    // character. The emoji with its skin tone plus "a" is 9 bytes and three code points but takes
    // 2 deletes.
    const struct {
        std::string draft;
        std::size_t deletes;
    } cases[] = {{"", 0}, {"abc", 3}, {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a", 2}, {"caf\xC3\xA9", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(eraseSequence(c.draft), "\x05" + std::string(c.deletes, '\x7F')) << c.draft;
}

TEST(AgentControl, TypingNeedsABoxOfOneLine) {
    EXPECT_TRUE(acceptsTyping(std::string()));
    EXPECT_TRUE(acceptsTyping(std::string("hi")));
    EXPECT_FALSE(acceptsTyping(std::string("one\ntwo")));
    // An unknown draft is not an empty one: nullopt refuses typing, while an empty box accepts it.
    EXPECT_FALSE(acceptsTyping(std::nullopt));
}

TEST(AgentControl, PromptMovesTheDraftAside) {
    using V = std::vector<std::pair<long long, std::string>>;
    EXPECT_EQ(times(promptSchedule("fix it", "")), (V{{0, "fix it\r"}}));
    // Erase and prompt share offset 0, so only their order in the list keeps the prompt from being
    // erased.
    EXPECT_EQ(times(promptSchedule("fix it", "hi")), (V{{0, "\x05\x7F\x7F"}, {0, "fix it\r"}, {400, "hi"}}));
}

TEST(AgentControl, SlashCommandSchedule) {
    using V = std::vector<std::pair<long long, std::string>>;
    const std::vector<int> digits{2, 1};
    const auto withDraft = slashCommandSchedule("/model", digits, "hi");
    // The command starts 200 ms after the erase and sends a character every 30 ms. Return follows
    // 280 ms after the last one (350 to 630), the first digit 600 ms later, the second 400 ms
    // later, the draft 800 ms after that.
    EXPECT_EQ(times(withDraft), (V{{0, "\x05\x7F\x7F"},
                                   {200, "/"}, {230, "m"}, {260, "o"}, {290, "d"}, {320, "e"}, {350, "l"},
                                   {630, "\r"}, {1230, "2"}, {1630, "1"}, {2430, "hi"}}));
    // Entries 0 to 7 are the erase, the six characters of "/model" and Return, which puts the
    // digits at 8 and 9.
    EXPECT_EQ(withDraft[8].menuDigit, std::optional(2));
    EXPECT_EQ(withDraft[9].menuDigit, std::optional(1));
    EXPECT_FALSE(withDraft[10].menuDigit);

    EXPECT_EQ(times(slashCommandSchedule("/x", {}, "")), (V{{0, "/"}, {30, "x"}, {310, "\r"}}));
    // A character is a grapheme, never a cut sequence.
    EXPECT_EQ(times(slashCommandSchedule("/\xC3\xA9", {}, "")), (V{{0, "/"}, {30, "\xC3\xA9"}, {310, "\r"}}));
}

TEST(AgentControl, PermissionSteps) {
    const auto plain = permissionModeCycle(false);
    const auto bypass = permissionModeCycle(true);
    EXPECT_EQ(plain, (std::vector<std::string>{"default", "acceptEdits", "plan"}));
    EXPECT_EQ(bypass.back(), "bypassPermissions");
    // Steps count forwards and wrap: plan to default is 1 in the cycle of three but 2 in the cycle
    // of four. A mode outside the cycle gives nullopt, and so does a target that is already set,
    // rather than 0.
    const struct {
        std::optional<std::string> from;
        std::string to;
        bool withBypass;
        std::optional<int> steps;
    } cases[] = {
        {"plan", "default", false, 1},               // wraps around
        {"default", "plan", false, 2},
        {std::nullopt, "acceptEdits", false, 1},     // no mode known reads as default
        {"plan", "default", true, 2},
        {"default", "bypassPermissions", false, std::nullopt},
        {"default", "bypassPermissions", true, 3},
        {"manual", "plan", false, std::nullopt},
        {"plan", "plan", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissionSteps(c.from, c.to, c.withBypass ? bypass : plain), c.steps)
            << c.from.value_or("-") << " -> " << c.to;
}

TEST(AgentControl, EffortsAndTheCodexPick) {
    const std::vector<CodexModel> catalog{{"gpt-5-codex", true, "medium", {"low", "medium", "high"}},
                                          {"gpt-5", true, "", {"low"}}};
    EXPECT_EQ(availableEfforts(SessionKind::claude, std::nullopt, catalog).back(), "max");
    EXPECT_EQ(availableEfforts(SessionKind::gemini, std::nullopt, {}).size(), 5u);
    const auto unknown = availableEfforts(SessionKind::codex, std::nullopt, catalog);
    EXPECT_EQ(unknown.size(), 6u);
    EXPECT_EQ(unknown.back(), "ultra");
    EXPECT_EQ(availableEfforts(SessionKind::codex, std::string("gpt-5-codex"), catalog),
              (std::vector<std::string>{"low", "medium", "high"}));

    // An effort the model lists is kept; otherwise the model's default is recorded. With an empty
    // default, as for gpt-5, or a model not in the catalog, there is nothing to record.
    EXPECT_EQ(codexEffortToRecord("gpt-5-codex", std::string("high"), catalog), std::optional<std::string>("high"));
    EXPECT_EQ(codexEffortToRecord("gpt-5-codex", std::string("max"), catalog), std::optional<std::string>("medium"));
    EXPECT_EQ(codexEffortToRecord("gpt-5-codex", std::nullopt, catalog), std::optional<std::string>("medium"));
    EXPECT_EQ(codexEffortToRecord("gpt-5", std::string("max"), catalog), std::nullopt);
    EXPECT_EQ(codexEffortToRecord("other", std::string("low"), catalog), std::nullopt);
}

TEST(AgentControl, MenuEntries) {
    const std::vector<std::string> picker{
        "  Select Model and Effort",
        "",
        "\xE2\x80\xBA 1. gpt-5-codex (current)  Optimized for coding",
        "  2. gpt-5  Broad knowledge",
        "  3. Other models",
    };
    EXPECT_TRUE(showsMenuEntry(picker, 1));
    EXPECT_TRUE(showsMenuEntry(picker, 3));
    EXPECT_FALSE(showsMenuEntry(picker, 4));
    EXPECT_FALSE(showsMenuEntry(picker, 0));
    // The input box with "/model" in it, a sentence, a list that skips 1.
    EXPECT_FALSE(showsMenuEntry(std::vector<std::string>{"\xE2\x94\x82 > /model \xE2\x94\x82"}, 1));
    // Decimals also start with a digit and a dot, so that alone must not count as an entry.
    EXPECT_FALSE(showsMenuEntry(std::vector<std::string>{"1.5 seconds", "2.0 seconds"}, 2));
    EXPECT_FALSE(showsMenuEntry(std::vector<std::string>{"2. b", "3. c"}, 2));
}

}  // namespace
}  // namespace orvane::AgentControl
