// What a refresh of the weekly report reads: the listed transcripts are
// compared with the index, unchanged ones keep their entry unread, grown
// ones are read from the offset stored and continued, and anything else is
// read from its start. A read is fed to a Continuation piece by piece, so
// that the reading side holds a bounded buffer whatever a file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/shipped_index.hpp"

namespace orvane::ShippedService {

// Forty-two days reach back past the start of the oldest selectable week
// and of the week before it.
inline constexpr double kIndexWindowSeconds = 42 * 86400.0;

struct Attributes {
    double mtime = 0;
    std::uint64_t size = 0;
    // Only a regular file is read: a FIFO or a device named x.jsonl is not.
    bool regular = true;
    bool operator==(const Attributes&) const = default;
};

struct Candidate {
    std::string path;
    std::string kind;  // "claude" or "codex"
    // None when the file's attributes could not be read.
    std::optional<Attributes> attributes;
};

struct ScanJob {
    std::string path;
    std::string kind;
    double mtime = 0;
    // As listed: the read covers [offset, size) and nothing past it.
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // The entry continued; only when the file grew since it was indexed.
    std::optional<IndexEntry> previous;
    bool operator==(const ScanJob&) const = default;
};

struct ScanPlan {
    // Entries of unchanged files, carried over unread.
    Index kept;
    std::vector<ScanJob> jobs;
};

// Candidates modified before `cutoff` (seconds since 1970), without
// attributes or not regular files drop out, and so do index entries of
// files no longer listed. A path that is not valid UTF-8 is never kept from
// the index: the index file cannot hold it, so it is read whole each time.
[[nodiscard]] ScanPlan planScan(const Index& index, std::span<const Candidate> candidates, double cutoff);

// The bytes of one job, fed in order from its offset on; only whole lines
// count. A line longer than maxLineBytes is passed over (consumed, not
// counted).
class Continuation {
public:
    static constexpr std::size_t defaultMaxLineBytes = std::size_t{64} << 20;

    explicit Continuation(const ScanJob& job, std::size_t maxLineBytes = defaultMaxLineBytes);

    void feed(std::string_view bytes);
    // The file's new entry: the job's time, the offset after the last line
    // feed, the statistics continued.
    [[nodiscard]] IndexEntry finish() &&;

private:
    void lines(std::string_view complete);
    void line(std::string_view one);

    std::size_t maxLineBytes_;
    std::string kind_;
    double mtime_;
    std::uint64_t consumed_;
    std::optional<ShippedFileStats> stats_;
    std::optional<std::string> lastMessageID_;
    // The unfinished line, and its length so far (also while it is passed over).
    std::string carry_;
    std::uint64_t pending_ = 0;
    bool skipping_ = false;
    std::vector<std::string> batch_;
};

}  // namespace orvane::ShippedService
