// The cost index: per transcript file, its token counts by day and model and
// the parsers' memory that lets the next scan continue where this one
// stopped. The application lists and reads the files; everything here works
// on values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/activity/history/title_scan.hpp"
#include "core/activity/usage/cost_records.hpp"

namespace orvane::CostService {

// A transcript's counts by day and model, each bucket keyed
// "<day>|<model>" (bucketKey); the buckets are held flat, in the order of
// those keys' text, with each model's name stored once, so that a pass over
// them reads days and model numbers and splits no text.
class Buckets {
public:
    struct Bucket {
        std::int64_t day = 0;
        // models()[model], or verbatimKeys()[model] when `verbatim`.
        std::uint32_t model = 0;
        // A key read from a file in another form than bucketKey's ("+7|m",
        // "x|m"): kept as read, so that it is written back unchanged; `day`
        // is 0 and the key must be split to be counted.
        bool verbatim = false;
        TokenUsage usage;
    };

    // A bucket as code writes one out: {day, model, counts}.
    struct Entry {
        std::int64_t day = 0;
        std::string_view model;
        TokenUsage usage;
    };

    Buckets() = default;
    Buckets(std::initializer_list<Entry> entries);

    // Adds field by field, an absent bucket counting as zero; sums saturate.
    void add(std::int64_t day, std::string_view model, const TokenUsage& usage);
    // Sets the counts of a key as the index file writes it, replacing any.
    void assign(std::string_view key, const TokenUsage& usage);

    [[nodiscard]] std::optional<TokenUsage> find(std::int64_t day, std::string_view model) const;
    [[nodiscard]] bool contains(std::int64_t day, std::string_view model) const { return find(day, model).has_value(); }

    void reserve(std::size_t buckets) { buckets_.reserve(buckets); }

    [[nodiscard]] bool empty() const { return buckets_.empty(); }
    [[nodiscard]] std::size_t size() const { return buckets_.size(); }
    // In the order of their keys' text.
    [[nodiscard]] const std::vector<Bucket>& all() const { return buckets_; }
    // Distinct names, in no particular order.
    [[nodiscard]] const std::vector<std::string>& models() const { return models_; }
    [[nodiscard]] const std::vector<std::string>& verbatimKeys() const { return verbatimKeys_; }
    [[nodiscard]] std::string key(const Bucket& bucket) const;

    // Equal when they hold the same keys with the same counts.
    bool operator==(const Buckets& other) const;

    // A key without its text built.
    struct Key;

private:
    [[nodiscard]] Key keyOf(const Bucket& bucket) const;
    // The position of the bucket with this key, or where it would go.
    [[nodiscard]] std::pair<std::size_t, bool> locate(const Key& key) const;
    void insert(std::size_t at, const Key& key, const TokenUsage& usage);
    std::uint32_t modelNumber(std::string_view model);
    [[nodiscard]] std::optional<std::uint32_t> findModel(std::string_view model) const;

    std::vector<Bucket> buckets_;
    std::vector<std::string> models_;
    std::vector<std::string> verbatimKeys_;
};

struct FileUsage {
    // "claude", "codex" or "gemini"; set at the first read, never changed.
    std::string kind;
    // Once set, never changes.
    std::optional<std::string> cwd;
    // Counts only grow while the record lives.
    Buckets buckets;
    // Claude: the last counted message id, without its "msg_" prefix.
    std::optional<std::string> lastMessageID;
    // Codex: the last cumulative total, as credited.
    std::optional<TokenUsage> codexTotal;
    // Gemini: message id → the counts already credited for it.
    std::optional<std::map<std::string, TokenUsage>> geminiCredited;
    std::optional<std::string> lastModel;
    // Title candidates from the lines read so far; present after any read.
    std::optional<SessionHistory::TitleScan> title;

    bool operator==(const FileUsage&) const = default;
};

struct IndexEntry {
    // Compared for exact equality on reuse, so it must read back identical.
    double mtime = 0;
    // The offset up to which the file has been consumed.
    std::uint64_t size = 0;
    FileUsage stats;

    bool operator==(const IndexEntry&) const = default;
};

// Absolute transcript path → entry.
using Index = std::unordered_map<std::string, IndexEntry>;

[[nodiscard]] std::string bucketKey(std::int64_t day, std::string_view model);

// Buckets::add of the four counts.
void addUsage(std::int64_t input, std::int64_t output, std::int64_t cacheRead, std::int64_t cacheWrite,
              Buckets& buckets, std::int64_t day, std::string_view model);

struct BucketKeyParts {
    std::int64_t day = 0;
    std::string model;
    bool operator==(const BucketKeyParts&) const = default;
};

// Splits at the first "|" (the model may hold more); nothing when the day is
// not a signed 64-bit integer or the model is empty.
[[nodiscard]] std::optional<BucketKeyParts> splitBucketKey(std::string_view key);

// The same split, the model a view of `key`.
struct BucketKeyView {
    std::int64_t day = 0;
    std::string_view model;
};
[[nodiscard]] std::optional<BucketKeyView> splitBucketKeyView(std::string_view key);

// How many threads read the files one scan found: one per kReadShare of
// bytes to read, no more than there are files or processors, and at least
// one. A scan that finds little to read stays on the calling thread, where
// starting a thread per processor would cost more than the reads.
inline constexpr std::uint64_t kReadShare = 4u << 20;
[[nodiscard]] std::size_t readerCount(std::size_t files, std::uint64_t bytes, std::size_t processors);

// How many threads list the logs: one per kListShare files the index
// holds (about as many as the listing will find), no more than there are
// processors, and at least one. A small home is listed on the calling
// thread; a large one spends most of a refresh with nothing changed in
// stat calls, which spread over threads. A share is a millisecond or two of
// stat calls, far more than starting its thread costs.
inline constexpr std::size_t kListShare = 1000;
[[nodiscard]] std::size_t listerCount(std::size_t indexedFiles, std::size_t processors);

}  // namespace orvane::CostService
