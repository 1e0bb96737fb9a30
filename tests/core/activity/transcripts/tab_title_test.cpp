/*
 * Checks how tab titles are made from free text, from terminal titles and from single transcript
 * lines of Claude and Codex. The sources first decide whether their input holds a usable title and
 * what part of it counts. The expected results then follow the rules of TabTitle::clean: one line,
 * single spaces, at most 48 characters. Input without a usable title gives nullopt, not an empty
 * string.
 */
#include "core/activity/transcripts/tab_title.hpp"

#include <gtest/gtest.h>

#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// Three bytes in UTF-8 but one character, which is why a title cut to 47 characters plus this one
// still fits the limit of 48.
const std::string kEllipsis = "\xE2\x80\xA6";

// The count is in copies, not bytes or characters, and nothing is put between them. Zero or less
// gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Longer text is cut to its first 47 characters plus the ellipsis. If the last space among those
// 47 stands at offset 24 or later, the cut moves back to it, so that no word is split; an earlier
// space would leave too short a title and is ignored.
TEST(TabTitleClean, OneLineOfAtMost48Characters) {
    const std::string a = "a", b = "b";
    const std::string accented = "e\xCC\x81";  // two scalars, one character
    struct Case { const char* name; std::string text; std::optional<std::string> title; };
    // Offsets count from 0, so 46 is the last one inside the cut and 47 is outside. With 23
    // letters, a space and 30 more, the title keeps 23 + 1 + 23 = 47 characters; with 24 letters
    // before the space it keeps just those 24. Some literals are split in two because a following
    // b, c or d would be read as part of the hex escape.
    const Case cases[] = {
        {"whitespace only", "   \n", std::nullopt},
        {"empty", "", std::nullopt},
        {"runs collapse", "  fix   the\tbuild\n", "fix the build"},
        {"unicode spaces split", "a\xC2\xA0" "b\xE2\x80\xA8" "c\xE3\x80\x80" "d", "a b c d"},
        {"48 characters unchanged", repeat(a, 48), repeat(a, 48)},
        {"49 characters cut", repeat(a, 49), repeat(a, 47) + kEllipsis},
        {"60 letters", repeat(a, 60), repeat(a, 47) + kEllipsis},
        {"only space too early", repeat(a, 10) + " " + repeat(b, 50), repeat(a, 10) + " " + repeat(b, 36) + kEllipsis},
        {"space at offset 23 is too early", repeat(a, 23) + " " + repeat(b, 30), repeat(a, 23) + " " + repeat(b, 23) + kEllipsis},
        {"space at offset 24 cuts", repeat(a, 24) + " " + repeat(b, 30), repeat(a, 24) + kEllipsis},
        {"last space among 47 cuts", repeat(a, 30) + " b " + repeat(b, 10) + " " + repeat(b, 20),
         repeat(a, 30) + " b " + repeat(b, 10) + kEllipsis},
        {"space at offset 46 cuts", repeat(a, 46) + " bbb", repeat(a, 46) + kEllipsis},
        {"space at offset 47 is outside", repeat(a, 47) + " b", repeat(a, 47) + kEllipsis},
        {"characters, not bytes", repeat(accented, 48), repeat(accented, 48)},
        {"cut keeps whole characters", repeat(accented, 49), repeat(accented, 47) + kEllipsis},
    };
    for (const auto& c : cases) {
        const auto title = TabTitle::clean(c.text);
        EXPECT_EQ(title, c.title) << c.name;
        if (title) {
            // The limit covers the ellipsis too and counts characters: 48 accented letters take
            // 144 bytes and still pass.
            EXPECT_LE(text::characterCount(*title), TabTitle::maxLength) << c.name;
        }
    }
}

// A leading status glyph and the blanks after it are dropped before the text is judged, so the
// program's own name and paths are refused with or without a glyph. Ordinary leading characters
// stay, as in "42 failing tests".
TEST(TabTitleFromClaudeOSC, DropsGlyphAndRejectsNonTitles) {
    struct Case { std::string title; std::optional<std::string> result; };
    // The last case has 59 characters after trimming. The first 47 hold nine words and "wo", and
    // the last space among them is at offset 44, so the title is the nine whole words and the
    // ellipsis.
    const Case cases[] = {
        {"\xE2\x9C\xB3 Refactor the parser", "Refactor the parser"},
        {"\xE2\xA0\x82  Fix\tlogin   flow", "Fix login flow"},
        {"Refactor the parser", "Refactor the parser"},
        {"42 failing tests", "42 failing tests"},
        {"\xE2\x9C\xB3 Claude Code", std::nullopt},
        {"Claude Code", std::nullopt},
        {"claude --resume", std::nullopt},
        {"\xE2\x9C\xB3 claude", std::nullopt},
        {"~/src/app", std::nullopt},
        {"\xE2\x9C\xB3 /home/me", std::nullopt},
        {"\xE2\xA0\x82", std::nullopt},
        {"   ", std::nullopt},
        {"\xE2\x9C\xB3 " + repeat("word ", 12), "word word word word word word word word word" + kEllipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(TabTitle::fromClaudeOSC(c.title), c.result) << c.title;
}

// The payload is raw JSON. The outer type is the same for all cases, so what they vary is the
// inner object, which is the one that must name the message type and the phase.
std::string codexLine(const std::string& payload) { return R"({"timestamp":"t","type":"event_msg","payload":)" + payload + "}"; }

// The message is put between quotes without escaping, so a line break has to arrive as \\n from an
// ordinary literal.
std::string commentary(const std::string& message) {
    return codexLine(R"({"type":"agent_message","phase":"commentary","message":")" + message + R"("})");
}

// The message is split at sentence ends, semicolons, line breaks and spaced colons, and the first
// piece of at least 20 characters becomes the title. "Nineteen chars here" has 19 and is passed
// over, "Twenty characters ok" has 20 and is taken. Only a commentary message counts; a missing
// phase is refused like a wrong one.
TEST(TabTitleFromCodexAgentMessageLine, LeadingSentence) {
    struct Case { const char* name; std::string line; std::optional<std::string> title; };
    const Case cases[] = {
        {"short first piece passed over", commentary("Ok. I will inspect the failing tests first."),
         "I will inspect the failing tests first"},
        {"earliest separator wins", commentary("Looking at the parser now; then the tests. More"),
         "Looking at the parser now"},
        {"newline separates", commentary("  Reading the whole test suite...\\nthen fixing it"),
         "Reading the whole test suite"},
        {"19 characters are too few, 20 enough", commentary("Nineteen chars here. Twenty characters ok!"),
         "Twenty characters ok"},
        {"spaced colon", commentary("Checking the configuration : then build"), "Checking the configuration"},
        {"no long sentence", commentary("Ok. Sure! Done."), std::nullopt},
        {"long sentence is cleaned", commentary("I am going to read every single module of this repository carefully"),
         "I am going to read every single module of this" + kEllipsis},
        {"other phase", codexLine(R"({"type":"agent_message","phase":"final","message":"I will inspect the failing tests first."})"),
         std::nullopt},
        {"no phase", codexLine(R"({"type":"agent_message","message":"I will inspect the failing tests first."})"), std::nullopt},
        {"other type", codexLine(R"({"type":"user_message","phase":"commentary","message":"I will inspect the failing tests first."})"),
         std::nullopt},
        {"message not a string", codexLine(R"({"type":"agent_message","phase":"commentary","message":["x"]})"), std::nullopt},
        {"no payload", R"({"type":"agent_message","phase":"commentary","message":"I will inspect the failing tests first."})",
         std::nullopt},
        {"not json", "I will inspect the failing tests first.", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TabTitle::fromCodexAgentMessageLine(c.line), c.title) << c.name;
}

// Lines of type "user" also hold tool results, notices and summaries, which must not become
// titles. The mere presence of toolUseResult rules a line out, even with null, whereas isMeta
// counts by its value, so false lets the prompt through.
TEST(TabTitleFromClaudeUserLine, PromptsOnly) {
    struct Case { const char* name; std::string line; std::optional<std::string> title; };
    // In a content array the first block of type "text" decides alone: if its text is the number
    // 7, a good block after it isn't tried. The \n in these raw literals is already the JSON
    // escape, so it needs no second backslash.
    const Case cases[] = {
        {"string prompt", R"({"type":"user","message":{"role":"user","content":"  Add a   dark mode\n"}})", "Add a dark mode"},
        {"text block", R"({"type":"user","message":{"content":[{"type":"image"},{"type":"text","text":"Explain this"}]}})",
         "Explain this"},
        {"first text block decides", R"({"type":"user","message":{"content":[{"type":"text","text":7},{"type":"text","text":"x"}]}})",
         std::nullopt},
        {"no text block", R"({"type":"user","message":{"content":[{"type":"image"}]}})", std::nullopt},
        {"command tag", R"({"type":"user","message":{"content":"<command-name>/clear</command-name>"}})", std::nullopt},
        {"bracketed notice", R"({"type":"user","message":{"content":"[Request interrupted by user]"}})", std::nullopt},
        {"caveat", R"({"type":"user","message":{"content":"Caveat: The messages below"}})", std::nullopt},
        {"blank", R"({"type":"user","message":{"content":" \n "}})", std::nullopt},
        {"tool result", R"({"type":"user","message":{"content":"Explain this"},"toolUseResult":"ok"})", std::nullopt},
        {"null tool result", R"({"type":"user","message":{"content":"Explain this"},"toolUseResult":null})", std::nullopt},
        {"meta", R"({"type":"user","isMeta":true,"message":{"content":"Explain this"}})", std::nullopt},
        {"sidechain", R"({"type":"user","isSidechain":true,"message":{"content":"Explain this"}})", std::nullopt},
        {"compact summary", R"({"type":"user","isCompactSummary":true,"message":{"content":"Explain this"}})", std::nullopt},
        {"meta false", R"({"type":"user","isMeta":false,"message":{"content":"Explain this"}})", "Explain this"},
        {"assistant", R"({"type":"assistant","message":{"content":"Explain this"}})", std::nullopt},
        {"no message", R"({"type":"user","content":"Explain this"})", std::nullopt},
        {"not an object", R"(["user"])", std::nullopt},
        {"broken", R"({"type":"user","message":{"content":"Explain)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TabTitle::fromClaudeUserLine(c.line), c.title) << c.name;
}

}  // namespace
}  // namespace orvane
