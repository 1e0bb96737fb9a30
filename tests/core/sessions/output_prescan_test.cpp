/*
 * Checks how raw terminal output is screened: a chunk is searched for fixed needles, turned away
 * if its bytes are no valid UTF-8, cut so that no character is split between two chunks, and read
 * for the port of a local server. Most tests call a function that depends on its arguments alone,
 * so their rows stand by themselves. CharacterCarry is the exception: it holds unfinished bytes
 * from one call to the next, so the order of chunks within a row matters.
 */
#include "core/sessions/output_prescan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::OutputPrescan {
namespace {

TEST(OutputPrescan, ContainsNeedle) {
    EXPECT_TRUE(containsNeedle(portNeedles, "  \x1B[1mLocal:\x1B[0m http://localhost:5173/"));
    EXPECT_TRUE(containsNeedle(portNeedles, "0.0.0.0:"));
    EXPECT_FALSE(containsNeedle(portNeedles, "localhost"));
    EXPECT_FALSE(containsNeedle(portNeedles, "LOCALHOST:3000"));
    EXPECT_TRUE(containsNeedle(limitNeedles, "You've hit your limit"));
    EXPECT_FALSE(containsNeedle(limitNeedles, "Usage Limit reached"));  // exact case only
    EXPECT_TRUE(containsNeedle(limitNeedles, "you are out of usage credits"));
    EXPECT_TRUE(containsNeedle(modelNeedles, "Set model to Opus"));
    EXPECT_FALSE(containsNeedle(modelNeedles, "model to"));  // the blank belongs to it
    EXPECT_FALSE(containsNeedle(modelNeedles, ""));
}

// A match hands back the whole chunk, not just the part around the needle. Both rows with bad
// bytes do contain "localhost:", so only the UTF-8 check can turn them down: 0xFF occurs in no
// character, and 0x82 continues one that was never begun.
TEST(OutputPrescan, CandidateText) {
    struct Case {
        const char* name;
        std::string_view chunk;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"whole text", "at localhost:3000", "at localhost:3000"},
        {"no needle", "at example:3000", std::nullopt},
        {"whole characters at both ends", "\xE2\x94\x82localhost:1\xE2\x94\x82", "\xE2\x94\x82localhost:1\xE2\x94\x82"},
        {"invalid byte inside", "\xFF localhost:3000", std::nullopt},
        {"stray continuation inside", "a \x82 localhost:3000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(candidateText(portNeedles, c.chunk), c.expected) << c.name;
}

// Each row is a run of chunks and the texts handed on for them.
TEST(OutputPrescan, CharacterCarry) {
    struct Case {
        const char* name;
        std::vector<std::string_view> chunks;
        std::vector<std::string_view> texts;
    };
    // Take the four-byte row: 0xF0 announces four bytes but only two have come, so "a" is handed
    // on and two are held. The next byte makes three and gives an empty text; the last completes
    // the character, which comes out in front of "b". Literals such as "\x80" "b" are written in
    // two pieces because a hex escape would otherwise swallow the "b" as another digit.
    const Case cases[] = {
        {"whole chunks", {"ab", "\xE2\x94\x82" "c"}, {"ab", "\xE2\x94\x82" "c"}},
        {"cut after one byte", {"hit your limit \xC2", "\xB7 resets 3pm"}, {"hit your limit ", "\xC2\xB7 resets 3pm"}},
        {"four bytes over three chunks", {"a\xF0\x9F", "\x98", "\x80" "b"}, {"a", "", "\xF0\x9F\x98\x80" "b"}},
        {"cut again at the end", {"\xE2", "\x94\x82" "x\xE2\x94", "\x82"}, {"", "\xE2\x94\x82" "x", "\xE2\x94\x82"}},
        {"held bytes not continued are dropped", {"a\xE2\x94", "bc"}, {"a", "bc"}},
        {"stray continuations at the start", {"\x82\x82 x"}, {" x"}},
        {"an invalid lead byte is held, then dropped", {"a\xFF", "b"}, {"a", "b"}},
        {"empty chunk keeps what is held", {"\xC3", "", "\xA9"}, {"", "", "\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        // A new carry for each row, or bytes left over from one row would show up in the next.
        CharacterCarry carry;
        std::vector<std::string_view> texts;
        std::vector<std::string> copies;  // each view lives until the next call
        for (const auto chunk : c.chunks) copies.emplace_back(carry.take(chunk));
        // The views are made only after the loop: while copies grows, its strings move, and a view
        // into a short string would be left dangling.
        EXPECT_EQ(std::vector<std::string_view>(copies.begin(), copies.end()), c.texts) << c.name;
    }
}

TEST(OutputPrescan, DetectPort) {
    struct Case {
        const char* text;
        std::optional<int> port;
    };
    // Ports below 1024 are passed over, so 1023 on localhost gives way to 1024 on the next host.
    // At most five digits are read, which turns 123456 into 12345.
    const Case cases[] = {
        {"  Local:   http://localhost:5173/", 5173},
        {"listening on http://localhost:80", std::nullopt},
        {"127.0.0.1:8080 and localhost:3000", 3000},        // localhost is tried first
        {"localhost:80 and 127.0.0.1:8080", 8080},          // a low port goes on to the next host
        {"localhost:1 then localhost:4000", 4000},          // one digit is no address
        {"localhost:99999", 99999},
        {"localhost:123456", 12345},
        {"localhost:1023 0.0.0.0:1024", 1024},
        {"localhost:", std::nullopt},
        {"localhost:80 localhost:3000", std::nullopt},      // only the first address of each host
        {"http://[::1]:3000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detectPort(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace orvane::OutputPrescan
