/*
 * Checks the packed binary form of the cost index: what packIndex writes must come back equal from
 * unpackIndex, and bytes that do not form a whole index must give nothing. The layout is a header,
 * a table of shared strings, then parts that hold the entries and refer to the table by number.
 * Damage is tried twice, once as it is, where the checksum can catch it, and once with the header
 * made to fit again, so that the decoder's own bounds and consistency checks have to.
 */
#include "core/activity/usage/cost_index_pack.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace orvane::CostService {
namespace {

constexpr std::size_t kHeader = 24;  // magic, length, checksum

// Every kind of record, with the values that are easy to get wrong.
Index sampleIndex() {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    FileUsage claude{"claude", "/home/u/proj", {{20240, "claude-opus-4", {1, 2, 3, 4}}}, "01ABC"};
    // A day before 1970 and counts at both ends of the 64-bit range, so sign and full width must
    // survive packing.
    claude.buckets.add(-3, "claude-opus-4", {kMin, kMax, -1, 0});
    claude.buckets.add(20241, "", {5, 0, 0, 0});  // a key that does not split, kept as it is
    claude.buckets.assign("+7|m", {6, 0, 0, 0});  // a key not in the scan's own form
    claude.lastModel = "claude-opus-4";
    claude.title = SessionHistory::TitleScan{"Login fix", "fix the login", "side\nprompt", 3};
    FileUsage sibling{"claude", "/home/u/proj", {{20240, "claude-sonnet-4-5", {7, 0, 0, 0}}}};
    // A title that is present but blank must stay distinct from a title that is absent, as in the
    // codex and gemini records below.
    sibling.title = SessionHistory::TitleScan{};
    FileUsage codex{"codex"};
    codex.codexTotal = TokenUsage{900, 30, 600, 0};
    FileUsage gemini{"gemini", "/g"};
    gemini.geminiCredited = std::map<std::string, TokenUsage>{{"m1", {5, 6, 7, 0}}, {"", {0, 0, 0, 1}}};
    // The explicit length 3 keeps the zero byte inside the key; built from the bare literal, the
    // string would end after "m".
    gemini.geminiCredited->emplace(std::string("m\0x", 3), TokenUsage{1, 1, 1, 1});
    // The paths include bytes that are not valid UTF-8 and one name without a folder. The times
    // include a negative zero, the smallest positive double and sums that short decimal text would
    // round.
    return {
        {"/home/u/.claude/projects/p/a.jsonl", {1718031234.1234567, 4096, claude}},
        {"/home/u/.claude/projects/p/b.jsonl", {-0.0, 1, sibling}},
        {"/home/u/.claude/projects/caf\xE9/\xFF.jsonl", {5e-324, 0, FileUsage{"claude"}}},
        {"relative.jsonl", {1e300, 2, FileUsage{"claude"}}},
        {"/home/u/.codex/sessions/r.jsonl", {0.1 + 0.2, 0, codex}},
        {"/home/u/.gemini/tmp/x/chats/session-1.jsonl",
         {1e9 / 3, std::numeric_limits<std::uint64_t>::max(), gemini}},
    };
}

// The bytes with the header's length and checksum made to fit the body again,
// so that what lies behind the checksum is tried.
std::string resealed(std::string bytes) {
    // Needs at least kHeader bytes, since substr throws on a shorter string. The view stays valid
    // through the writes below because they change header bytes in place and never resize the
    // string.
    const std::string_view body = std::string_view(bytes).substr(kHeader);
    const std::uint64_t fields[] = {body.size(), packedChecksum(body)};
    for (int f = 0; f < 2; ++f) {
        // Little-endian, low byte first: a body of 0x0102 bytes is stored as 02 01 and six zeros.
        // Length goes to offset 8, checksum to offset 16.
        for (int i = 0; i < 8; ++i) bytes[8 + 8 * f + i] = static_cast<char>(fields[f] >> (8 * i));
    }
    return bytes;
}

TEST(CostIndexPack, RoundTripsExactly) {
    const Index index = sampleIndex();
    const std::string bytes = packIndex(index);
    const auto back = unpackIndex(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, index);
    // In parts of any size, each unpacked on its own.
    for (const std::size_t share : {1, 4, 6}) {
        const auto packed = openPackedIndex(packIndex(index, share));
        ASSERT_TRUE(packed);
        // The share is the number of entries per part, rounded up: the 6 entries make 6 parts at
        // 1, 2 parts at 4 and 1 part at 6.
        EXPECT_EQ(packed->parts.size(), (index.size() + share - 1) / share);
        EXPECT_EQ(unpackIndex(packIndex(index, share)), index) << share;
    }
    // The comparison of whole indexes above cannot tell -0.0 from 0.0, because == treats them as
    // equal.
    for (const auto& [path, entry] : index)  // doubles bit for bit, -0 included
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->at(path).mtime), std::bit_cast<std::uint64_t>(entry.mtime));
    // The keys keep their text and order.
    const Buckets& buckets = back->at("/home/u/.claude/projects/p/a.jsonl").stats.buckets;
    ASSERT_EQ(buckets.size(), 4u);
    // Keys sort as text, not by day: '+' comes before '-', which comes before the digits, so
    // "+7|m" is first and "20241|" last.
    EXPECT_EQ(buckets.key(buckets.all()[0]), "+7|m");
    EXPECT_EQ(buckets.key(buckets.all()[3]), "20241|");
    // An empty index packs to real bytes and comes back as an empty index, not as a failed read.
    EXPECT_EQ(unpackIndex(packIndex({})), Index{});

    // A folder, a kind, a working folder and a model name are stored once.
    const std::string many = packIndex(
        {{"/home/u/.claude/projects/p/a.jsonl", index.at("/home/u/.claude/projects/p/a.jsonl")},
         {"/home/u/.claude/projects/p/b.jsonl", index.at("/home/u/.claude/projects/p/a.jsonl")}});
    // A text that occurs once is found at the same place from the front and from the back. Both
    // entries carry the same record, so without the table the names would be repeated.
    for (const std::string_view shared : {"/home/u/.claude/projects/p/", "/home/u/proj", "claude-opus-4"}) {
        EXPECT_EQ(many.find(shared), many.rfind(shared)) << shared;
    }
}

// Whatever the damage, the bytes unpack to nothing or, past a checksum made to
// fit, to some index: never out of bounds (the sanitizers watch) and never a
// count larger than the bytes could hold.
TEST(CostIndexPack, DamagedBytesUnpackToNothing) {
    const std::string whole = packIndex(sampleIndex(), 2);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(unpackIndex(whole.substr(0, size))) << "cut at " << size;
        // Below this size there is no complete header to reseal.
        if (size >= kHeader) {
            EXPECT_FALSE(unpackIndex(resealed(whole.substr(0, size)))) << "resealed at " << size;
        }
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const int flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            EXPECT_FALSE(unpackIndex(damaged)) << "flipped at " << at;
            // The result is ignored because a changed byte under a matching checksum can still
            // spell a valid, different index. The call only has to stay within bounds.
            if (at >= kHeader) (void)unpackIndex(resealed(damaged));
        }
    }

    // The magic takes 8 bytes, the last of them the format number that a case below replaces.
    const std::string table = std::string(kHeader, '\0').replace(0, 8, std::string_view("OrvCost\x03", 8));
    const auto body = [&](std::string_view b) { return resealed(table + std::string(b)); };
    // Numbers take 7 bits per byte with the top bit meaning "more follows". Nine bytes carry 63
    // bits, so a tenth may add just bit 63: its value 2 would be bit 64. The literal "\x01\x09"
    // "a" is split because the "a" would otherwise be read as part of the hex escape.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"JSON of the format before", R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"claude","buckets":{}}}})"},
        {"another format number", std::string(whole).replace(7, 1, "\x04")},
        {"a byte more", whole + '\0'},
        {"a byte more, resealed", resealed(whole + '\0')},
        {"header only", body("")},
        {"more strings than bytes", body("\x7F")},
        {"more parts than bytes", body(std::string("\x00\x7F", 2))},
        {"a number of eleven bytes", body("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01")},
        {"a ten-byte number past 64 bits", body("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x02")},
        {"a string longer than the bytes", body(std::string("\x01\x09" "a", 3))},
    };
    for (const Case& c : cases) EXPECT_FALSE(unpackIndex(c.bytes)) << c.what;
}

// Entries written by hand: a table of "/" and "claude", then the parts.
TEST(CostIndexPack, EntriesMustBeWhole) {
    const auto packed = [](std::initializer_list<std::string> parts) {
        std::string bytes = std::string(kHeader, '\0').replace(0, 8, std::string_view("OrvCost\x03", 8));
        // Two strings, each behind its length: 1 + (1 + 1) + (1 + 6) = 10 bytes. Entries can
        // therefore use the numbers 0 and 1.
        bytes += std::string("\x02\x01/\x06" "claude", 10);
        bytes += static_cast<char>(parts.size());
        // Each part is preceded by its size in one byte, which works because the parts here stay
        // below 128 bytes.
        for (const std::string& part : parts) bytes += static_cast<char>(part.size()) + part;
        return resealed(bytes);
    };
    const std::string mtime(8, '\0');
    // folder 0, the name, mtime, size 3, kind 1, then flags and the rest
    const auto entry = [&](std::string_view name, std::string_view flagsAndRest) {
        return std::string("\x00", 1) + static_cast<char>(name.size()) + std::string(name) + mtime + "\x03\x01" +
               std::string(flagsAndRest);
    };
    // No flags and no buckets: the smallest complete entry, 15 bytes with a one-letter name.
    const std::string plain = entry("a", std::string("\x00\x00", 2));
    const auto one = unpackIndex(packed({"\x01" + plain}));
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (Index{{"/a", {0, 3, FileUsage{"claude"}}}}));
    EXPECT_EQ(unpackIndex(packed({"\x01" + plain, "\x01" + entry("b", std::string("\x00\x00", 2))}))->size(), 2u);

    // All of these carry a matching checksum, so the rejection has to come from reading the
    // entries. A repeated path is an error rather than the last one winning, even across parts. In
    // the shortened case the part announces 16 bytes, but 13 body bytes minus 10 for the table and
    // 2 for the counts leave one.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the same path twice", packed({"\x02" + plain + plain})},
        {"the same path in two parts", packed({"\x01" + plain, "\x01" + plain})},
        {"fewer entries than counted", packed({"\x02" + plain})},
        {"a part with bytes left over", packed({"\x01" + plain + std::string(1, '\0')})},
        {"a part longer than the bytes", resealed(packed({"\x01" + plain}).substr(0, kHeader + 13))},
        {"a folder outside the table",
         packed({"\x01" + std::string("\x05\x01" "a", 3) + mtime + std::string("\x03\x01\x00\x00", 4)})},
        {"a kind outside the table",
         packed({"\x01" + std::string("\x00\x01" "a", 3) + mtime + std::string("\x03\x09\x00\x00", 4)})},
        {"an unknown flag", packed({"\x01" + entry("a", std::string("\x40\x00", 2))})},
        {"a flag without its value", packed({"\x01" + entry("a", std::string("\x01\x00", 2))})},
        {"an unknown title flag", packed({"\x01" + entry("a", std::string("\x20\x00\x08\x00", 4))})},
        {"a model outside the table",
         packed({"\x01" + entry("a", std::string("\x00\x01\x0A\x00\x00\x00\x00\x00", 8))})},
        {"more buckets than bytes", packed({"\x01" + entry("a", std::string("\x00\x7F", 2))})},
    };
    for (const Case& c : cases) EXPECT_FALSE(unpackIndex(c.bytes)) << c.what;
}

}  // namespace
}  // namespace orvane::CostService
