/*
 * Checks how long text is shortened to one line and how a string value is pulled out of JSON text
 * without parsing it. snippet cuts to a character limit, collapses whitespace and marks the cut
 * with an ellipsis; nonEmptySnippet turns an empty outcome into no value. rawStringField searches
 * for a key in text that may be broken or end early, and cleans and limits the value in the same
 * spirit.
 */
#include "core/activity/trace/snippets.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Snippet, CutsAndCollapses) {
    struct Case { const char* name; std::string text; std::size_t limit; std::string out; };
    // The cut comes before the collapsing: "a    b" at limit 3 becomes "a  ", then "a" plus an
    // ellipsis, although the collapsed "a b" would have fitted. Characters are counted as seen, so
    // e with a combining accent is one, though it takes three bytes.
    const Case cases[] = {
        {"whitespace only", " \n\t ", 10, ""},
        {"whitespace prefix of longer text", "     xyz", 3, "\xE2\x80\xA6"},
        {"limit plus one", "abcdef", 5, "abcde\xE2\x80\xA6"},
        {"exactly limit", "abcde", 5, "abcde"},
        {"gaps collapse", "one\n\t   two", 50, "one two"},
        {"trimmed ends", "  a b  ", 50, "a b"},
        {"crlf is a gap", "a\r\nb", 50, "a b"},
        {"no-break space kept", "a\xC2\xA0" "b", 50, "a\xC2\xA0" "b"},
        {"cut counts characters", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 2, "e\xCC\x81" "e\xCC\x81\xE2\x80\xA6"},
        {"cut before collapsing", "a    b", 3, "a\xE2\x80\xA6"},
        {"zero limit", "abc", 0, "\xE2\x80\xA6"},
    };
    for (const auto& c : cases) EXPECT_EQ(snippet(c.text, c.limit), c.out) << c.name;
}

TEST(Snippet, NonEmpty) {
    EXPECT_FALSE(nonEmptySnippet("  \n", 10));
    EXPECT_FALSE(nonEmptySnippet("", 10));
    // The first three characters are blanks and collapse to nothing, but the ellipsis for the
    // dropped xyz remains, so the result is not empty.
    EXPECT_EQ(nonEmptySnippet("     xyz", 3), "\xE2\x80\xA6");
    EXPECT_EQ(nonEmptySnippet(" x ", 10), "x");
}

TEST(RawStringField, ReadsFirstOccurrence) {
    struct Case { const char* name; std::string key, text; std::size_t limit; std::optional<std::string> out; };
    // The match is on the exact text "key":" with no space after the colon, and the first hit wins
    // at whatever depth. Escapes for newline, tab and carriage return become gaps; other escapes
    // just lose their backslash, hence u00e9. At the limit an ellipsis appears if text follows,
    // even just the closing quote: abc" at limit 3 gets one, while abc at the end of the window
    // does not.
    const Case cases[] = {
        {"plain", "name", R"({"name":"Bash","x":1})", 96, "Bash"},
        {"empty value", "name", R"({"name":""})", 96, std::nullopt},
        {"absent", "id", R"({"name":"x"})", 96, std::nullopt},
        {"space after colon", "name", R"({"name": "x"})", 96, std::nullopt},
        {"not a string", "n", R"({"n":5})", 96, std::nullopt},
        {"escaped newline", "t", R"({"t":"a\nb"})", 96, "a b"},
        {"escaped tab and cr", "t", R"({"t":"a\tb\rc"})", 96, "a b c"},
        {"escaped quote", "t", R"({"t":"say \"hi\""})", 96, "say \"hi\""},
        {"escaped backslash and slash", "t", R"({"t":"a\\b\/c"})", 96, "a\\b/c"},
        {"unicode escape as text", "t", R"({"t":"\u00e9"})", 96, "u00e9"},
        {"exactly limit gets ellipsis", "t", R"({"t":"abc"})", 3, "abc\xE2\x80\xA6"},
        {"under limit", "t", R"({"t":"ab"})", 3, "ab"},
        {"cut window", "t", R"({"t":"abc)", 10, "abc"},
        {"cut window at limit", "t", R"({"t":"abc)", 3, "abc"},
        {"backslash at end", "t", R"({"t":"ab\)", 10, "ab"},
        {"nested first wins", "id", R"({"a":{"id":"inner"},"id":"outer"})", 96, "inner"},
        {"escaped quotes are no needle", "id", R"({"s":"x\"id\":\"fake","id":"real"})", 96, "real"},
        {"inside broken text first wins", "id", R"({"s":"x "id":"fake","id":"real"})", 96, "fake"},
    };
    for (const auto& c : cases) EXPECT_EQ(rawStringField(c.key, c.text, c.limit), c.out) << c.name;
}

}  // namespace
}  // namespace orvane
