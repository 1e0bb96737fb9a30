#include "core/foundation/text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace orvane::text {
namespace {

TEST(Text, CountsGraphemesNotBytes) {
    struct Case { const char* name; std::string s; std::size_t count; };
    const Case cases[] = {
        {"ascii", "hello", 5},
        {"crlf is one", "a\r\nb", 3},
        {"lone cr and lf", "a\rb\nc", 5},
        {"combining accent", "e\xCC\x81", 1},
        {"precomposed", "caf\xC3\xA9", 4},
        {"flag pair", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},
        {"family zwj", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
        {"cjk", "\xE6\xBC\xA2\xE5\xAD\x97", 2},
        {"empty", "", 0},
        {"box drawing with a mark", "\xE2\x94\x80\xCC\x81\xE2\x94\x80", 2},
        {"variation selector", "\xE2\x8F\xBA\xEF\xB8\x8F x", 3},
        {"hangul jamo", "\xE1\x84\x80\xE1\x85\xA1", 1},
        {"prepend", "\xD8\x80" "1", 1},
        {"crlf after non-ascii", "\xC3\xA9\r\n\xC3\xA9", 3},
        {"soft hyphen", "a\xC2\xAD" "b", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.s), c.count) << c.name;
        // Walking back must find the same boundaries as walking forward.
        std::size_t back = 0;
        for (std::size_t pos = c.s.size(); pos > 0; pos = previousCharacter(c.s, pos)) ++back;
        EXPECT_EQ(back, c.count) << c.name;
    }
}

TEST(Text, PrefixSuffixAndCharacterAt) {
    const std::string s = "ab\r\ne\xCC\x81z";  // a b CRLF é z
    EXPECT_EQ(characterPrefix(s, 3), "ab\r\n");
    EXPECT_EQ(characterPrefix(s, 4), "ab\r\ne\xCC\x81");
    EXPECT_EQ(characterPrefix(s, 99), s);
    EXPECT_EQ(characterSuffix(s, 2), "e\xCC\x81z");
    EXPECT_EQ(characterSuffix(s, 3), "\r\ne\xCC\x81z");
    EXPECT_EQ(characterSuffix(s, 99), s);
    EXPECT_EQ(characterAt(s, 2).value(), "\r\n");
    EXPECT_EQ(characterAt(s, 3).value(), "e\xCC\x81");
    EXPECT_FALSE(characterAt(s, 5).has_value());
    EXPECT_TRUE(hasMoreCharactersThan(s, 4));
    EXPECT_FALSE(hasMoreCharactersThan(s, 5));
}

// Cuts through ASCII runs in bulk must land where a walk of single
// characters does, also beside marks that join the run's ends.
TEST(Text, PrefixAndSuffixMatchACharacterWalk) {
    const auto check = [](const std::string& s) {
        std::vector<std::size_t> bounds = {0};
        for (CharacterCursor c(s); !c.atEnd(); c.advance()) bounds.push_back(c.offset() + c.current().size());
        const std::size_t count = bounds.size() - 1;
        for (std::size_t n = 0; n <= count + 1; ++n) {
            const std::size_t k = std::min(n, count);
            if (characterPrefix(s, n) != s.substr(0, bounds[k]) || characterSuffix(s, n) != s.substr(bounds[count - k]))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(check("abc\xCC\x81" "def\r\nghi\xD8\x80" "123\r\r\nxyz\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "end"));
    // A joining piece at every position of a long ASCII run.
    const std::string run = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (const std::string piece : {"\r\n", "\r", "\xCC\x81", "\xD8\x80"}) {
        for (std::size_t at = 0; at <= run.size(); ++at) {
            const std::string s = run.substr(0, at) + piece + run.substr(at);
            EXPECT_TRUE(check(s)) << at << " " << piece.size();
        }
    }
}

// The vectorised search must agree with string_view::find everywhere,
// the block edges and the short tail it leaves to the plain search included.
TEST(Text, FindAgreesWithThePlainSearch) {
    std::string hay;
    for (int i = 0; i < 70; ++i) hay += "\"k\":{\"in\":1,"[i % 13];
    hay += "\"input_tokens\":5}";
    const std::string needles[] = {"\"input_tokens\":", "\"in\":", "\"", "k", ":{", "\"in\":2", "}", "tokens\":5}",
                                   "\"input_tokens\":5}x", ""};
    for (std::size_t len = 0; len <= hay.size(); ++len) {
        const std::string_view h = std::string_view(hay).substr(hay.size() - len);
        for (const auto& n : needles) EXPECT_EQ(find(h, n), h.find(n)) << len << " " << n;
    }
}

// One pass for several needles must find what a search for each finds,
// wherever the pairs fall against the blocks, with needles that overlap,
// share a key's last letter or begin with the pair itself.
TEST(Text, FindMarkersAgreesWithFindingEach) {
    constexpr KeyMarkers markers = {"\"in\":", "\"input_tokens\":", "\"k\":{", "tokens\":5}", "\":{\"in",
                                    "\"in\":2", "\"type\":\"x\""};
    std::string hay;
    for (int i = 0; i < 70; ++i) hay += "\"k\":{\"in\":1,"[i % 13];
    hay += "\"input_tokens\":5}\"type\":\"x\"";
    std::array<std::size_t, KeyMarkers::capacity> at;
    for (std::size_t len = 0; len <= hay.size(); ++len) {
        const std::string_view h = std::string_view(hay).substr(hay.size() - len);
        findMarkers(h, markers, at);
        for (std::size_t m = 0; m < markers.size(); ++m) EXPECT_EQ(at[m], h.find(markers[m])) << len << " " << m;
        // Needles not asked for are not looked for.
        findMarkers(h, markers, at, 0b0000110);
        for (std::size_t m = 0; m < markers.size(); ++m)
            EXPECT_EQ(at[m], m == 1 || m == 2 ? h.find(markers[m]) : std::string_view::npos) << len << " " << m;
    }
}

TEST(Text, SuffixOfLongLineComesFromTheEnd) {
    std::string line(300 * 1024, 'x');
    line += "\xE2\x80\xA6\xE6\xBC\xA2";  // … 漢
    auto tail = characterSuffix(line, 3);
    EXPECT_EQ(tail, "x\xE2\x80\xA6\xE6\xBC\xA2");
}

TEST(Text, EllipsizedCountsCharacters) {
    EXPECT_EQ(ellipsized("abcd", 4), "abcd");
    EXPECT_EQ(ellipsized("abcde", 4), "abc\u2026");
    // e + combining acute is one character, and is never split.
    EXPECT_EQ(ellipsized("e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 3), "e\xCC\x81" "e\xCC\x81" "e\xCC\x81");
    EXPECT_EQ(ellipsized("e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 2), "e\xCC\x81\u2026");
}

TEST(Text, UnicodeClasses) {
    EXPECT_TRUE(isWhitespace(U' '));
    EXPECT_TRUE(isWhitespace(U'\u00A0'));
    EXPECT_TRUE(isWhitespace(U'\u3000'));
    EXPECT_FALSE(isWhitespace(U'x'));
    EXPECT_TRUE(isNewline(U'\n'));
    EXPECT_TRUE(isNewline(U'\u2028'));
    EXPECT_FALSE(isNewline(U' '));
    EXPECT_TRUE(isAlphanumeric(U'\u00E9'));
    EXPECT_TRUE(isAlphanumeric(U'\u0663'));  // Arabic-Indic three
    EXPECT_FALSE(isAlphanumeric(U'-'));
    EXPECT_TRUE(isWhitespaceCharacter("\r\n"));
}

TEST(Text, WholeNumberValues) {
    struct Case { const char* ch; std::optional<std::int64_t> value; };
    const Case cases[] = {
        {"7", 7},
        {"\xEF\xBC\x97", 7},          // full-width seven
        {"\xD9\xA3", 3},              // Arabic-Indic three
        {"\xE2\x91\xA3", 4},          // circled four
        {"\xC2\xBD", std::nullopt},   // one half
        {"x", std::nullopt},
        {"7\xCC\x81", std::nullopt},  // two scalars
    };
    for (const auto& c : cases) EXPECT_EQ(wholeNumberValue(c.ch), c.value) << c.ch;
}

TEST(Text, LowerCasingIsLocaleIndependent) {
    EXPECT_EQ(toLower("HeLLo"), "hello");
    EXPECT_EQ(toLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
    EXPECT_EQ(toLower("I"), "i");                                  // never the Turkish dotless i
    EXPECT_EQ(toLower("\xEF\xBC\xA1"), "\xEF\xBD\x81");            // full-width A
}

TEST(Text, RepairsInvalidUtf8) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"ok", "ok"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                         // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairUtf8(c.in), c.out);
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    }
}

TEST(Text, ByteCutsNeverSplitASequence) {
    const std::string s = "a\xE6\xBC\xA2" "b";  // a 漢 b
    EXPECT_EQ(utf8Prefix(s, 1), "a");
    EXPECT_EQ(utf8Prefix(s, 2), "a");
    EXPECT_EQ(utf8Prefix(s, 3), "a");
    EXPECT_EQ(utf8Prefix(s, 4), "a\xE6\xBC\xA2");
    EXPECT_EQ(utf8Suffix(s, 2), "b");
    EXPECT_EQ(utf8Suffix(s, 4), "\xE6\xBC\xA2" "b");
    EXPECT_EQ(utf8Prefix(s, 100), s);
}

TEST(Text, Trimming) {
    EXPECT_EQ(trimWhitespace("\u00A0 hi \n"), "hi");
    EXPECT_EQ(trimWhitespace("   "), "");
    EXPECT_EQ(trimAscii("\t x \r\n"), "x");
}

TEST(Text, TrimsScalarsOfAClassFromBothEnds) {
    const auto bar = [](char32_t c) { return c == U'\u2502' || c == ' '; };
    EXPECT_EQ(trimScalars("\u2502 Opus 4 \u2502", bar), "Opus 4");
    EXPECT_EQ(trimScalars("\u2502\u2502", bar), "");
    // A stray continuation byte at the end is not the end of a scalar.
    EXPECT_EQ(trimScalars("x \xB2", bar), "x \xB2");
    EXPECT_EQ(trimScalars("\u3000a\u3000", isBlank), "a");
    EXPECT_EQ(trimScalars("\t\na\u2028 ", isBlank), "\na\u2028");
}

// Only the first marker counts, only ASCII digits right after it are read,
// and a run too long for the type stops at the maximum.
TEST(Text, DigitsAfterTheFirstMarker) {
    EXPECT_EQ(digitsAfter("\"n\":42,\"n\":7", "\"n\":"), 42);
    EXPECT_EQ(digitsAfter("\"n\":x,\"n\":7", "\"n\":"), std::nullopt);
    EXPECT_EQ(digitsAfter("\"n\": 5", "\"n\":"), std::nullopt);
    EXPECT_EQ(digitsAfter("\"n\":-5", "\"n\":"), std::nullopt);
    EXPECT_EQ(digitsAfter("\"n\":", "\"n\":"), std::nullopt);
    EXPECT_EQ(digitsAfter("\"m\":5", "\"n\":"), std::nullopt);
    EXPECT_EQ(digitsAfter("\"n\":\xEF\xBC\x97", "\"n\":"), std::nullopt);  // full-width 7
    EXPECT_EQ(digitsAfter("\"n\":007}", "\"n\":"), 7);
    EXPECT_EQ(digitsAfter("\"n\":99999999999999999999999", "\"n\":"), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace orvane::text
