/*
 * Covers the text form of the index: encodeIndex writes one JSON object keyed by file path, and
 * decodeIndex reads it back or returns nothing. Values must survive the round trip exactly,
 * because planScan compares stored times and sizes with those of the files. Decoding is all or
 * nothing, so a damaged text gives no index rather than a partial one.
 */
#include "core/report/shipped_index.hpp"

#include <gtest/gtest.h>

#include "core/foundation/json.hpp"

namespace orvane::ShippedService {
namespace {

IndexEntry sampleEntry() {
    // A modification time with nanoseconds must read back bit for bit.
    return IndexEntry{1748854800.123456789, 10000,
                      ShippedFileStats{"claude", "/home/ana/shop", 2, 3, 210, {{1748854800.5, 1748855101.25}}},
                      "01Cc"};
}

TEST(ShippedIndexCodec, RoundTripsWithThePartKeys) {
    Index index;
    index["/home/ana/.claude/projects/a.jsonl"] = sampleEntry();
    // The leanest entry: size 0, no intervals, and neither a folder nor a message id.
    IndexEntry codex{1748900000, 0, ShippedFileStats{"codex", std::nullopt, 0, 0, 0, {}}, std::nullopt};
    index["/home/ana/.codex/sessions/2025/06/03/b.jsonl"] = codex;
    const std::string text = encodeIndex(index);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(decodeIndex(text), index);

    // A round trip would still pass if both sides renamed a key, so the key names are checked in
    // the parsed JSON.
    json::Parser parser;
    auto root = parser.parse(text);
    ASSERT_TRUE(root);
    auto entry = json::object(*json::asObject(*root), "/home/ana/.claude/projects/a.jsonl");
    ASSERT_TRUE(entry);
    // The comparison is exact on purpose: a time rounded in the text would make an unchanged file
    // look modified.
    EXPECT_EQ(json::number(*entry, "mtime"), 1748854800.123456789);
    EXPECT_EQ(json::integer(*entry, "size"), 10000);
    EXPECT_EQ(json::string(*entry, "lastMessageID"), "01Cc");
    EXPECT_TRUE(json::object(*entry, "stats"));
    // Absent values are left out, not written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);
}

TEST(ShippedIndexCodec, APathThatIsNotUtf8StaysOut) {
    Index index;
    index["/home/ana/.claude/projects/caf\xe9.jsonl"] = sampleEntry();
    index["/home/ana/.claude/projects/ok.jsonl"] = sampleEntry();
    const auto back = decodeIndex(encodeIndex(index));
    // A bad path costs its own entry alone, and the text must stay decodable for the rest.
    // PlanScan shows the other half: such a file is read whole each time.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 1u);
    EXPECT_TRUE(back->contains("/home/ana/.claude/projects/ok.jsonl"));
}

TEST(ShippedIndexCodec, ADamagedFileDecodesToNothing) {
    // These stats are complete, so a row that uses them fails for the one reason noted beside it.
    const std::string stats = R"("stats":{"kind":"claude","prompts":1,"toolCalls":0,"outputTokens":0,"intervals":[[1,2]]})";
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        R"({"/a.jsonl":{"mtime":1,)" + stats + "}}",                        // no size
        R"({"/a.jsonl":{"mtime":1,"size":-1,)" + stats + "}}",              // negative size
        R"({"/a.jsonl":{"mtime":1,"size":"10",)" + stats + "}}",            // size as text
        R"({"/a.jsonl":{"size":10,)" + stats + "}}",                        // no mtime
        R"({"/a.jsonl":{"mtime":1,"size":10}})",                            // no stats
        R"({"/a.jsonl":{"mtime":1,"size":10,"stats":{"kind":"claude"}}})",  // stats incomplete
        R"({"/a.jsonl":{"mtime":1,"size":10,"lastMessageID":5,)" + stats + "}}",
        R"({"/a.jsonl":{"mtime":1,"size":10,)" + stats + R"(},"/b.jsonl":7})",
    };
    // The last row pairs a sound /a.jsonl with a bare number for /b.jsonl: one bad entry rejects
    // the whole index.
    for (const std::string& text : cases) EXPECT_EQ(decodeIndex(text), std::nullopt) << text;
    // 10.0 is a whole number and passes as a size.
    EXPECT_TRUE(decodeIndex(R"({"/a.jsonl":{"mtime":1,"size":10.0,)" + stats + "}}"));
    // An empty object is a valid index without entries, which is not the same as nothing.
    EXPECT_EQ(decodeIndex("{}"), Index{});
}

}  // namespace
}  // namespace orvane::ShippedService
