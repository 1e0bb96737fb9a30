/*
 * Feeds screen rows to draft() and checks which typed but unsent text it recovers from the prompt.
 * The rows are built from box characters, because the column where a row's text ends decides
 * whether the next row continues it.
 */
#include "core/activity/terminal/terminal_composer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::TerminalComposer {
namespace {

// Box pieces for readable rows.
const std::string V = "\xE2\x94\x82";  // │
// Both edges are 6 columns wide whatever the rows between them measure, so the expected drafts
// follow from the width of the rows themselves.
const std::string kTop = "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE";     // ╭────╮
const std::string kBottom = "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF";  // ╰────╯

TEST(TerminalComposer, Draft) {
    struct Case { const char* name; std::vector<std::string> rows; std::optional<std::string> out; };
    // Text that reaches the last column or the one before it is joined to the next row directly.
    // In the line feed case " > first" ends in column 8 of 13, so a line feed goes between the
    // rows. An empty string means a prompt without a draft, which placeholders also give; nullopt
    // means that no prompt was found.
    const Case cases[] = {
        {"boxed", {kTop, V + " > fix the tests   " + V, kBottom}, "fix the tests"},
        // " > abcdefgh" fills 11 of 11 columns: the terminal wrapped it.
        {"wrapped", {kTop, V + " > abcdefgh" + V, V + " ijk       " + V, kBottom}, "abcdefghijk"},
        {"one short of full still wraps", {V + " > abcdefg " + V, V + " hij       " + V}, "abcdefghij"},
        {"real line feed", {kTop, V + " > first     " + V, V + " second    " + V, V + " third     " + V, kBottom},
         "first\nsecond\nthird"},
        {"box edge ends the draft", {V + " > a   " + V, V + " \xE2\x94\x80\xE2\x94\x80 " + V, V + " b   " + V}, "a"},
        {"row without borders ends the draft", {V + " > a   " + V, "  b", V + " c   " + V}, "a"},
        {"empty box", {kTop, V + " >          " + V, kBottom}, ""},
        {"bare marker", {"\xE2\x9D\xAF"}, ""},
        {"placeholder", {kTop, V + " > Try \"refactor this\"  " + V, kBottom}, ""},
        {"placeholder with curly quote", {V + " \xE2\x80\xBA Try \xE2\x80\x9C" "fix lint\xE2\x80\x9D " + V}, ""},
        {"placeholder ask", {"> Ask Claude anything"}, ""},
        {"unboxed prompt", {"some output", "\xE2\x80\xBA hello there  ", "  ? for shortcuts"}, "hello there"},
        {"lowest prompt wins", {"> old prompt", "output", V + " \xC2\xBB new one " + V}, "new one"},
        {"marker needs a space", {V + " >foo   " + V}, std::nullopt},
        {"no marker", {kTop, V + " hello " + V, kBottom}, std::nullopt},
        {"no rows", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(draft(c.rows), c.out) << c.name;
}

}  // namespace
}  // namespace orvane::TerminalComposer
