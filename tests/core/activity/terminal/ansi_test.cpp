/*
 * Runs ANSI::strip over a table of raw terminal text and compares what is left once escape
 * sequences and most control characters are gone.
 */
#include "core/activity/terminal/ansi.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ANSIStrip, RemovesSequencesAndControls) {
    struct Case { const char* name; std::string text, stripped; };
    // Literals are split, as in "a\x7F" "b", because the hex escape would otherwise take the b as
    // another digit. The case with a NUL byte gives its length, 7, since a plain C string would
    // end at that byte.
    const Case cases[] = {
        {"sgr, tab and bell", "\x1B[1mbold\x1B[0m\tx\a", "bold\tx"},
        {"del survives", "a\x7F" "b", "a\x7F" "b"},
        {"title", "\x1B]0;t\az", "z"},
        {"title ended by st", "\x1B]2;t\x1B\\z", "z"},
        {"line breaks survive", "a\r\nb", "a\r\nb"},
        {"other controls go", std::string("a\x00\x01\x08\x0B\x0C" "b", 7), "ab"},
        {"charset selection", "\x1B(Bx", "x"},
        {"esc ends on any scalar", "\x1B\xC3\xA9x", "x"},
        {"non-ascii kept", "\x1B[32m\xE2\x9C\xB3 Model \xE6\xBC\xA2\x1B[0m", "\xE2\x9C\xB3 Model \xE6\xBC\xA2"},
        {"scalar inside csi is skipped", "\x1B[\xE2\x94\x80" "1mz", "z"},
        {"unterminated string swallows the rest", "ok\x1B]0;never ends", "ok"},
        {"invalid bytes become replacement", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(ANSI::strip(c.text), c.stripped) << c.name;
}

}  // namespace
}  // namespace orvane
