#include "core/activity/usage/cost_index.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace orvane::CostService {
namespace {

TEST(CostBuckets, KeysSplitAtTheFirstBar) {
    EXPECT_EQ(bucketKey(20350, "M"), "20350|M");
    EXPECT_EQ(bucketKey(-3, "a|b"), "-3|a|b");

    struct Case {
        std::string_view key;
        std::optional<BucketKeyParts> parts;
    } cases[] = {
        {"20350|A|B", BucketKeyParts{20350, "A|B"}},
        {"-3|A", BucketKeyParts{-3, "A"}},
        {"+7|A", BucketKeyParts{7, "A"}},
        {"20350|", std::nullopt},
        {"20350", std::nullopt},
        {"|A", std::nullopt},
        {"x1|A", std::nullopt},
        {"1.5|A", std::nullopt},
        {"+-1|A", std::nullopt},
        {"99999999999999999999|A", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(splitBucketKey(c.key), c.parts) << c.key;
}

TEST(CostBuckets, AddingSaturates) {
    Buckets buckets;
    addUsage(1, 2, 3, 4, buckets, 1, "m");
    addUsage(10, 20, 30, 40, buckets, 1, "m");
    EXPECT_EQ(buckets.find(1, "m"), (TokenUsage{11, 22, 33, 44}));
    addUsage(std::numeric_limits<std::int64_t>::max(), 0, 0, 0, buckets, 1, "m");
    EXPECT_EQ(buckets.find(1, "m").value().input, std::numeric_limits<std::int64_t>::max());
}

std::vector<std::string> keysOf(const Buckets& buckets) {
    std::vector<std::string> keys;
    for (const auto& bucket : buckets.all()) keys.push_back(buckets.key(bucket));
    return keys;
}

// Held in the order of the keys' text, as a file lists them, whatever order
// they come in; equal whatever order they were added in.
TEST(CostBuckets, KeepTheKeysTextOrder) {
    std::vector<std::string> keys = {"-1|m", "-10|m", "-3|a|b", "+7|m", "0|m",     "007|m", "10|m", "100|m",
                                     "20240|a", "20240|a|b", "20240|b", "20241|", "2|m", "9|m",  "x|m"};
    std::sort(keys.begin(), keys.end());
    for (std::size_t shift = 0; shift < keys.size(); ++shift) {
        Buckets buckets;
        for (std::size_t i = 0; i < keys.size(); ++i)
            buckets.assign(keys[(i * 7 + shift) % keys.size()], {static_cast<std::int64_t>(i), 0, 0, 0});
        EXPECT_EQ(keysOf(buckets), keys) << shift;
    }

    Buckets added;
    for (int day : {10, 9, 100, 20240, -1}) added.add(day, "m", {1, 0, 0, 0});
    added.add(9, "a", {1, 0, 0, 0});
    EXPECT_EQ(keysOf(added), (std::vector<std::string>{"-1|m", "100|m", "10|m", "20240|m", "9|a", "9|m"}));
    EXPECT_EQ(added, (Buckets{{-1, "m", {1, 0, 0, 0}}, {9, "a", {1, 0, 0, 0}}, {9, "m", {1, 0, 0, 0}},
                              {10, "m", {1, 0, 0, 0}}, {100, "m", {1, 0, 0, 0}}, {20240, "m", {1, 0, 0, 0}}}));
    EXPECT_NE(added, (Buckets{{-1, "m", {1, 0, 0, 0}}}));
}

// Files written before the buckets were held flat read back to the same
// values and write back the same bytes, keys that are not in the scan's own
// form included: those keep their text and stay apart from the scan's keys.
TEST(CostIndexFile, ReadsAndWritesTheKeysAsBefore) {
    const std::string text =
        R"({"/a":{"mtime":5.0,"size":1,"stats":{"buckets":{)"
        R"("+7|m":{"cacheRead":0,"cacheWrite":0,"input":1,"output":0},)"
        R"("-3|a|b":{"cacheRead":3,"cacheWrite":4,"input":1,"output":2},)"
        R"("007|m":{"cacheRead":0,"cacheWrite":0,"input":2,"output":0},)"
        R"("10|m":{"cacheRead":0,"cacheWrite":0,"input":3,"output":0},)"
        R"("20241|":{"cacheRead":0,"cacheWrite":0,"input":4,"output":0},)"
        R"("7|m":{"cacheRead":0,"cacheWrite":0,"input":5,"output":0},)"
        R"("9|m":{"cacheRead":0,"cacheWrite":0,"input":6,"output":0},)"
        R"("nobar":{"cacheRead":0,"cacheWrite":0,"input":7,"output":0}},"kind":"claude"}}})";
    auto index = decodeIndex(text);
    ASSERT_TRUE(index);
    EXPECT_EQ(encodeIndex(*index), text);
    Buckets& buckets = index->at("/a").stats.buckets;
    EXPECT_EQ(buckets.size(), 8u);
    EXPECT_EQ(buckets.find(-3, "a|b"), (TokenUsage{1, 2, 3, 4}));
    EXPECT_EQ(buckets.find(7, "m"), (TokenUsage{5, 0, 0, 0}));
    EXPECT_EQ(buckets.find(20241, ""), (TokenUsage{4, 0, 0, 0}));
    buckets.add(7, "m", {10, 0, 0, 0});
    buckets.add(20241, "", {10, 0, 0, 0});
    EXPECT_EQ(keysOf(buckets),
              (std::vector<std::string>{"+7|m", "-3|a|b", "007|m", "10|m", "20241|", "7|m", "9|m", "nobar"}));
    EXPECT_EQ(buckets.find(7, "m"), (TokenUsage{15, 0, 0, 0}));
    EXPECT_EQ(buckets.find(20241, ""), (TokenUsage{14, 0, 0, 0}));
    EXPECT_EQ(decodeIndex(encodeIndex(*index)), index);

    // The last of a repeated key wins.
    const auto repeated = decodeIndex(
        R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"claude","buckets":{)"
        R"("1|m":{"input":1,"output":0,"cacheRead":0,"cacheWrite":0},"+1|m":{"input":2,"output":0,"cacheRead":0,"cacheWrite":0},)"
        R"("1|m":{"input":3,"output":0,"cacheRead":0,"cacheWrite":0}}}}})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(keysOf(repeated->at("/a").stats.buckets), (std::vector<std::string>{"+1|m", "1|m"}));
    EXPECT_EQ(repeated->at("/a").stats.buckets.find(1, "m"), (TokenUsage{3, 0, 0, 0}));
}

Index sampleIndex() {
    FileUsage claude{"claude", "/home/u/proj", {{20240, "claude-opus-4", {1, 2, 3, 4}}}, "01ABC"};
    claude.lastModel = "claude-opus-4";
    claude.title = SessionHistory::TitleScan{"Login fix", "fix the login", std::nullopt, 3};
    FileUsage codex{"codex"};
    codex.codexTotal = TokenUsage{900, 30, 600, 0};
    FileUsage gemini{"gemini", "/g"};
    gemini.geminiCredited = std::map<std::string, TokenUsage>{{"m1", {5, 6, 7, 0}}};
    return {
        {"/home/u/.claude/projects/p/a.jsonl", {1718031234.1234567, 4096, claude}},
        {"/home/u/.codex/sessions/r.jsonl", {0.1 + 0.2, 0, codex}},
        {"/home/u/.gemini/tmp/x/chats/session-1.jsonl", {1e9 / 3, 18446744073709551ull, gemini}},
    };
}

TEST(CostIndexFile, RoundTripsExactly) {
    const Index index = sampleIndex();
    const std::string text = encodeIndex(index);
    EXPECT_EQ(decodeIndex(text), index);  // doubles included, bit for bit
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(decodeIndex(encodeIndex({})), Index{});

    // Absent optionals are left out.
    EXPECT_NE(text.find(R"("/home/u/.codex/sessions/r.jsonl":{"mtime":0.30000000000000004,"size":0,)"
                        R"("stats":{"buckets":{},"codexTotal":{"cacheRead":600,"cacheWrite":0,"input":900,)"
                        R"("output":30},"kind":"codex"}})"),
              std::string::npos)
        << text;
}

// The writer is plain JSON in the file's usual form: members in the order of
// their names, strings escaped only where JSON needs it, whole numbers with a
// fraction; every double reads back bit for bit.
TEST(CostIndexFile, WritesStringsAndNumbersAsJson) {
    FileUsage usage{"gemini", "/p/\"q\"\\r\n\t\x01\x7F caf\xC3\xA9 \xE4\xB8\xAD"};
    usage.buckets = {{-3, "m\"|\\", {1, 2, 3, 4}}, {20240, "gemini-2.5-pro", {5, 6, 7, 8}}};
    usage.buckets.assign("x|m", {9, 0, 0, 0});
    usage.geminiCredited = std::map<std::string, TokenUsage>{{"b", {1, 0, 0, 0}}, {"a\u2028", {0, 1, 0, 0}}};
    usage.lastMessageID = "01\x1F";
    usage.lastModel = "gemini-2.5-pro";
    usage.title = SessionHistory::TitleScan{"s\b\f", std::nullopt, "side", 7};
    const Index index{{"/p/\"a\".jsonl", {1718031234.5, 99, usage}}};
    const std::string text = encodeIndex(index);
    EXPECT_EQ(decodeIndex(text), index);
    EXPECT_EQ(nlohmann::json::parse(text).dump(), text);
    EXPECT_NE(text.find("\"cwd\":\"/p/\\\"q\\\"\\\\r\\n\\t\\u0001\x7F caf\xC3\xA9"), std::string::npos) << text;

    for (double mtime : {5.0, 0.0, -0.0, 1e15, 1e300, 5e-324, 1718031234.1234567, 0.1 + 0.2}) {
        const Index one{{"/a", {mtime, 1, FileUsage{"claude"}}}};
        const auto back = decodeIndex(encodeIndex(one));
        ASSERT_TRUE(back) << mtime;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->at("/a").mtime), std::bit_cast<std::uint64_t>(mtime)) << mtime;
    }
    EXPECT_NE(encodeIndex({{"/a", {5.0, 1, FileUsage{"claude"}}}}).find(R"("mtime":5.0,)"), std::string::npos);

    // A string that is not UTF-8 is repaired rather than written broken.
    FileUsage broken{"claude"};
    broken.lastModel = "m\xFF";
    const std::string repaired = encodeIndex({{"/a", {1, 1, broken}}});
    EXPECT_NE(repaired.find("\"lastModel\":\"m\xEF\xBF\xBD\""), std::string::npos) << repaired;
}

// A file name that is not UTF-8 keeps its bytes, so its log is not read
// whole again after a restart; two such names stay apart.
TEST(CostIndexFile, KeysKeepPathsThatAreNotUtf8) {
    const FileUsage usage{"claude"};
    const Index index{{"/l/caf\xE9.jsonl", {1, 2, usage}},
                      {"/l/caf\xE8.jsonl", {1, 3, usage}},
                      {"/l/100%\xFF\xC3\xA9\xE2\x82.jsonl", {1, 4, usage}},
                      {"/l/100%.jsonl", {1, 5, usage}},
                      {"/l/\xEF\xBF\xBD.jsonl", {1, 6, usage}}};
    const std::string text = encodeIndex(index);
    EXPECT_EQ(decodeIndex(text), index);
    // Keys that are UTF-8 are written as they always were.
    EXPECT_NE(text.find(R"("/l/100%.jsonl":)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("\u0000/l/caf%E9.jsonl":)"), std::string::npos) << text;
    EXPECT_NE(text.find("\"\\u0000/l/100%25%FF\xC3\xA9%E2%82.jsonl\""), std::string::npos) << text;

    for (const char* bad : {R"({"\u0000/a%G1":)", R"({"\u0000/a%4":)"}) {
        EXPECT_FALSE(decodeIndex(std::string(bad) + R"({"mtime":5,"size":1,"stats":{"kind":"claude","buckets":{}}}})"))
            << bad;
    }
}

TEST(CostIndexFile, ReadingIsStrict) {
    const std::string stats = R"("stats":{"kind":"claude","buckets":{}})";
    struct Case {
        std::string text;
        bool decodes;
    } cases[] = {
        {R"({"/a":{"mtime":5,"size":1,)" + stats + "}}", true},
        {R"({"/a":{"mtime":5,"size":1,"extra":[1],"stats":{"kind":"claude","buckets":{},"cwd":null,"more":1}}})",
         true},
        {R"({"/a":{"mtime":5,"size":1}})", false},  // no stats
        {R"({"/a":{"mtime":5,"size":1,)" + stats + R"(},"/b":{"size":1,)" + stats + "}}", false},  // one entry bad
        {R"({"/a":{"mtime":"5","size":1,)" + stats + "}}", false},
        {R"({"/a":{"mtime":5,"size":-1,)" + stats + "}}", false},
        {R"({"/a":{"mtime":5,"size":1.5,)" + stats + "}}", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"claude"}}})", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"claude","buckets":{"1|m":{"input":1}}}}})", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"claude","buckets":{},"cwd":7}}})", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"codex","buckets":{},"codexTotal":{}}}})", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"codex","buckets":{},"title":{"summary":"s"}}}})", false},
        {R"({"/a":{"mtime":5,"size":1,"stats":{"kind":"codex","buckets":{},"title":{"probes":2}}}})", true},
        {"[]", false},
        {"{", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeIndex(c.text).has_value(), c.decodes) << c.text;
}

TEST(CostScanReaders, OneThreadPerShareOfBytesBoundedByFilesAndProcessors) {
    constexpr std::uint64_t share = kReadShare;
    struct Case {
        std::size_t files;
        std::uint64_t bytes;
        std::size_t processors;
        std::size_t readers;
    } cases[] = {
        {0, 0, 15, 1},                  // nothing to read: the calling thread
        {300, 40000, 15, 1},            // many small appends
        {2, share + 1, 15, 2},          // a part of a share counts as one
        {3, 10 * share, 15, 3},         // no more than there are files
        {500, 300 * share, 15, 15},     // nor processors
        {500, 300 * share, 0, 1},       // processors unknown
        {4, ~std::uint64_t{0}, 8, 4},   // no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerCount(c.files, c.bytes, c.processors), c.readers) << c.files << " " << c.bytes;
}

TEST(CostScanListers, OneThreadPerShareOfIndexedFilesBoundedByProcessors) {
    struct Case {
        std::size_t indexed;
        std::size_t processors;
        std::size_t listers;
    } cases[] = {
        {0, 15, 1},                       // a first scan: the calling thread
        {kListShare - 1, 15, 1},          // a small home
        {4 * kListShare + 1, 15, 4},      // only whole shares count
        {100 * kListShare, 15, 15},       // no more than there are processors
        {100 * kListShare, 0, 1},         // processors unknown
    };
    for (const auto& c : cases) EXPECT_EQ(listerCount(c.indexed, c.processors), c.listers) << c.indexed;
}

}  // namespace
}  // namespace orvane::CostService
