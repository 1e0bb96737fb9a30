/*
 * Checks a scanner that reports, for each chunk of terminal output, whether it held printable text
 * and whether a bell rang. The scanner keeps its place inside an escape sequence between calls, so
 * the tests cover chunks cut at awkward points and compare scanners as well as results.
 */
#include "core/activity/terminal/terminal_output_scanner.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Result = TerminalOutputScanner::Result;
constexpr Result none{false, false}, printable{true, false}, bell{false, true};

// Feeds the chunks to one scanner and returns the result of each.
std::vector<Result> scanAll(const std::vector<std::string>& chunks) {
    // One scanner takes the chunks in order. With a fresh one per chunk, the m that ends the cut
    // colour code "\x1B[31", "m" would be reported as text.
    TerminalOutputScanner scanner;
    std::vector<Result> results;
    for (const auto& chunk : chunks) results.push_back(scanner.scan(chunk));
    return results;
}

TEST(TerminalOutputScanner, ClassifiesChunks) {
    struct Case { const char* name; std::vector<std::string> chunks; std::vector<Result> results; };
    // A bell that ends a string sequence is not a ring: in "\x1BPq#0\a\a" the first closes the
    // string and the second rings. Inside a CSI sequence a bell neither rings nor ends it. A lone
    // escape takes one further byte, so of "\x1B", "x", "y" the y is the first output.
    const Case cases[] = {
        {"text", {"hello"}, {printable}},
        {"line breaks only", {"\r\n\t\b"}, {none}},
        {"del only", {"\x7F"}, {none}},
        {"empty", {""}, {none}},
        {"utf-8 letter", {"\xC3\xA9"}, {printable}},
        {"lone bell", {"\a"}, {bell}},
        {"bell and text", {"x\a"}, {{true, true}}},
        {"colour then text", {"\x1B[31mx"}, {printable}},
        {"colour only", {"\x1B[38;2;255;0;0m\x1B[0m\x1B[2K\x1B[1A"}, {none}},
        {"bell and escape inside csi do nothing", {"\x1B[3\a\x1B" "1m"}, {none}},
        {"csi cut between chunks", {"\x1B[31", "m", "mX"}, {none, none, printable}},
        {"title ended by bell", {"\x1B]0;title\a"}, {none}},
        {"title ended by st", {"\x1B]0;title\x1B\\a"}, {printable}},
        {"title cut between chunks", {"\x1B]0;ti", "tle text", "\ahi"}, {none, none, printable}},
        {"st cut between chunks", {"\x1B]0;t\x1B", "\\", "a"}, {none, none, printable}},
        {"bell inside dcs is its end", {"\x1BPq#0\a\a"}, {bell}},
        {"string sequences", {"\x1BXa\a\x1B^b\a\x1B_c\x1B\\"}, {none}},
        {"new string after esc in string", {"\x1B]0;a\x1B]more\a"}, {none}},
        {"csi after esc in string", {"\x1B]0;a\x1B[1mz"}, {printable}},
        {"chunk ends after esc", {"\x1B", "x", "y"}, {none, none, printable}},
        {"esc ends on bell", {"\x1B\a"}, {none}},
        {"second esc ends the sequence, starts none", {"\x1B\x1Bx"}, {printable}},
        {"charset selection", {"\x1B(B"}, {none}},
        {"charset then text", {"\x1B(B\xE2\x94\x80"}, {printable}},
        {"unterminated string swallows", {"\x1B]0;never", "ends here\a", "more"}, {none, none, printable}},
    };
    for (const auto& c : cases) EXPECT_EQ(scanAll(c.chunks), c.results) << c.name;
}

TEST(TerminalOutputScanner, EmptyChunkKeepsTheState) {
    TerminalOutputScanner scanner;
    EXPECT_EQ(scanner.scan("\x1B["), none);
    EXPECT_EQ(scanner.scan(""), none);
    EXPECT_EQ(scanner.scan("A"), none);  // the final byte, not output
    // A finished sequence leaves nothing behind, so the scanner equals a new one.
    EXPECT_EQ(scanner, TerminalOutputScanner{});
}

// Where a read cuts the stream must not matter.
TEST(TerminalOutputScanner, ChunkBordersDoNotMatter) {
    // Mostly bytes that open, close or sit inside sequences. They are drawn singly, so broken
    // UTF-8 turns up too. The length is given as 18, one for each byte.
    const std::string alphabet = std::string("\x1B[]P\\(;0m\a\x7F\r\nab\xC3\xA9\x9C", 18);
    // The fixed seed produces the same 500 streams in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::string stream;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) stream.push_back(alphabet[random() % alphabet.size()]);

        TerminalOutputScanner whole;
        const Result expected = whole.scan(stream);
        TerminalOutputScanner pieces;
        Result combined;
        // The last piece may ask for more than is left; substr shortens it. With 5 bytes and sizes
        // 3 and 4, the second piece holds 2 bytes, and at becomes 7, which ends the loop.
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t size = 1 + random() % 4;
            const Result r = pieces.scan(std::string_view(stream).substr(at, size));
            // The whole scan says whether something occurred anywhere in the stream, so the flags
            // of the pieces are or-ed.
            combined.printable |= r.printable;
            combined.bell |= r.bell;
            at += size;
        }
        ASSERT_EQ(combined, expected) << testing::PrintToString(stream);
        // Equal flags could still hide a scanner that stopped in a different state and would
        // misread the next chunk.
        ASSERT_EQ(pieces, whole) << testing::PrintToString(stream);
    }
}

}  // namespace
}  // namespace orvane
