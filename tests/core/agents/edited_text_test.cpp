/*
 * Checks the round trip between a file's bytes and the text shown for editing. load yields that
 * text with uniform line feeds, and bytesFor needs the loaded value as well as the edited text,
 * since the shown text no longer tells which break was which.
 */
#include "core/agents/edited_text.hpp"

#include <gtest/gtest.h>

namespace orvane::EditedText {
namespace {

// An unchanged text is the file byte for byte; an edit changes its own
// bytes, and a new line break takes the file's most common ending.
TEST(EditedText, UnchangedBytesStayAndNewBreaksTakeTheFilesEnding) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
        std::string edited;
        std::string written;
    };
    // U+2028 is shown as it is, while U+2029 and a lone CR are shown as line feeds and return
    // unchanged. The byte-order mark is hidden from the shown text and outlives even the removal
    // of everything else.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\nB\nc\n", "a\r\nB\r\nc\r\n"},
        {"mixed endings keep theirs", "a\r\nb\nc\r\nd\r\n", "a\nb\nc\nd\n", "a\nb\nc\nd\ne", "a\r\nb\nc\r\nd\r\ne"},
        {"byte-order mark", "\xEF\xBB\xBFk = 1\n", "k = 1\n", "k = 2\n", "\xEF\xBB\xBFk = 2\n"},
        {"a lone CR", "a\rb\n", "a\nb\n", "a\nb\nc", "a\rb\nc"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\xE2\x80\xA8" "b\nc",
         "a\xE2\x80\xA8" "b\nc!", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c!"},
        {"no final line feed", "x\ny", "x\ny", "x\nyz", "x\nyz"},
        {"everything removed", "\xEF\xBB\xBF" "a\r\n", "a\n", "", "\xEF\xBB\xBF"},
        {"an empty file", "", "", "new\nline", "new\nline"},
        {"an edit between two breaks", "a\r\n\r\nb\r\n", "a\n\nb\n", "a\nx\nb\n", "a\r\nx\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        const Loaded loaded = load(c.file);
        EXPECT_EQ(loaded.shown, c.shown) << c.name;
        EXPECT_EQ(bytesFor(loaded, loaded.shown), c.file) << c.name;
        EXPECT_EQ(bytesFor(loaded, c.edited), c.written) << c.name;
    }
}

}  // namespace
}  // namespace orvane::EditedText
