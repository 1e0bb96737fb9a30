#include "core/activity/usage/cost_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

// Keys that are not in the scan's own form keep their text, stay apart from
// the scan's keys and sort by their text; of a key assigned twice the last
// counts win.
TEST(CostBuckets, KeysInAnotherFormKeepTheirText) {
    Buckets buckets;
    const std::pair<const char*, std::int64_t> keys[] = {{"9|m", 6},   {"+7|m", 1}, {"-3|a|b", 1}, {"007|m", 2},
                                                         {"10|m", 3},  {"20241|", 4}, {"7|m", 5},  {"nobar", 7}};
    for (const auto& [key, input] : keys) buckets.assign(key, {input, 0, 0, 0});
    buckets.assign("-3|a|b", {1, 2, 3, 4});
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
