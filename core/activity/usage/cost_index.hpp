// The cost index: per transcript file, its token counts by day and model and
// the parsers' memory that lets the next scan continue where this one
// stopped, with the JSON form of the index file. The application lists and
// reads the files; everything here works on values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/activity/history/title_scan.hpp"
#include "core/activity/usage/cost_records.hpp"
#include "core/foundation/json_fwd.hpp"

namespace orvane::CostService {

// Bucket key ("<day>|<model>") → counts.
using Buckets = std::map<std::string, TokenUsage>;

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

    // Unknown members are ignored; a missing or mistyped member fails the
    // whole value (null counts as absent for the optional ones).
    [[nodiscard]] static std::optional<FileUsage> fromJson(const json::Element& e);

    bool operator==(const FileUsage&) const = default;
};

struct IndexEntry {
    // Compared for exact equality on reuse, so it must read back identical.
    double mtime = 0;
    // The offset up to which the file has been consumed.
    std::uint64_t size = 0;
    FileUsage stats;

    [[nodiscard]] static std::optional<IndexEntry> fromJson(const json::Element& e);

    bool operator==(const IndexEntry&) const = default;
};

// Absolute transcript path → entry.
using Index = std::unordered_map<std::string, IndexEntry>;

[[nodiscard]] std::string bucketKey(std::int64_t day, std::string_view model);
// bucketKey written at the end of `to`, which a caller may reuse.
void appendBucketKey(std::string& to, std::int64_t day, std::string_view model);

// Adds field by field, an absent bucket counting as zero; sums saturate.
void addUsage(std::int64_t input, std::int64_t output, std::int64_t cacheRead, std::int64_t cacheWrite,
              Buckets& buckets, const std::string& key);

struct BucketKeyParts {
    std::int64_t day = 0;
    std::string model;
    bool operator==(const BucketKeyParts&) const = default;
};

// Splits at the first "|" (the model may hold more); nothing when the day is
// not a signed 64-bit integer or the model is empty.
[[nodiscard]] std::optional<BucketKeyParts> splitBucketKey(std::string_view key);

// The same split, the model a view of `key`: the recompute splits every
// bucket of the index and copies none.
struct BucketKeyView {
    std::int64_t day = 0;
    std::string_view model;
};
[[nodiscard]] std::optional<BucketKeyView> splitBucketKeyView(std::string_view key);

[[nodiscard]] nlohmann::json toJson(const FileUsage& usage);
[[nodiscard]] nlohmann::json toJson(const IndexEntry& entry);

// The index file's text: one object, path → entry, without indentation.
[[nodiscard]] std::string encodeIndex(const Index& index);
// Nothing when any entry fails to decode.
[[nodiscard]] std::optional<Index> decodeIndex(std::string_view bytes);

}  // namespace orvane::CostService
