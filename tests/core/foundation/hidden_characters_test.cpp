/*
 * Checks that characters which are invisible or steer the direction of text are replaced by their
 * code point in angle brackets, while ordinary text, emoji and literal brackets stay as they are.
 */
#include "core/foundation/hidden_characters.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

TEST(HiddenCharacters, AreShownByTheirCodePoint) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Code points have at least four hex digits and more when needed, as in U+E0041. A broken byte
    // becomes U+FFFD instead of a bracketed code. "a\xFF" and "b" are separate literals because
    // \xFFb would be read as one hex escape.
    const Case cases[] = {
        {"right-to-left override", "rm -rf /tmp/\u202Etxt.exe", "rm -rf /tmp/<U+202E>txt.exe"},
        {"isolates", "a\u2066b\u2067c\u2068d\u2069e", "a<U+2066>b<U+2067>c<U+2068>d<U+2069>e"},
        {"embeddings, marks and the Arabic letter mark", "\u202A\u202B\u202C\u202D\u200E\u200F\u061C",
         "<U+202A><U+202B><U+202C><U+202D><U+200E><U+200F><U+061C>"},
        {"zero-width space, joiners, word joiner, BOM", "a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF",
         "a<U+200B>b<U+200C>c<U+200D>d<U+2060>e<U+FEFF>"},
        {"a soft hyphen", "cu\u00ADrl", "cu<U+00AD>rl"},
        {"tag characters beyond the BMP", "ok\U000E0041\U000E007F", "ok<U+E0041><U+E007F>"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a<U+2028>b<U+2029>c"},
        {"ordinary text stays", "café ✓ 日本 😀 \"quoted\" <tag>", "café ✓ 日本 😀 \"quoted\" <tag>"},
        {"invalid bytes", "a\xFF" "b", "a\uFFFDb"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(showingHiddenCharacters(c.input), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane::text
