// The cost scan: lists the agents' transcript logs under a home folder and
// brings the cost index up to date. Unchanged files are not opened, grown
// files are read from where the last scan stopped, anything else is read
// anew; the files to read are read in parallel. Only the standard library and
// POSIX file calls are used, so this runs on any thread and without a display.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/activity/usage/cost_index.hpp"
#include "core/foundation/time.hpp"

namespace orvane::CostService {

struct LogCandidate {
    std::string path;
    std::string kind;
    // Gemini only: the project root, or the folder's own name.
    std::optional<std::string> root;
    bool operator==(const LogCandidate&) const = default;
};

struct ScanJob {
    std::string path;
    std::string kind;
    double mtime = 0;
    // As listed: nothing past it is read in this scan.
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // The record to continue; none for a fresh Claude or Codex file.
    std::optional<FileUsage> seed;
};

// The processors this process may run on: more threads than that only
// queue behind each other.
[[nodiscard]] std::size_t processorCount();

// Gathers the entries of one scan's parallel reads.
class ScanCollector {
public:
    void store(std::string path, IndexEntry entry);
    // The entries one worker gathered, handed over at once.
    void storeAll(Index entries);
    // Called once, after the reads: hands the entries over.
    [[nodiscard]] Index snapshot();

private:
    std::mutex lock_;
    Index entries_;  // guarded by lock_
};

// Brings `index` up to date with the logs under `home`: files last modified
// before `cutoff` (seconds since 1970) and files no longer listed drop out.
// Blocks until every read has ended.
[[nodiscard]] Index scan(Index index, const TimeZone& timeZone, double cutoff, const std::string& home);

struct ScanOutcome {
    Index index;
    // False when every entry was kept as it was and none dropped out: the
    // index file then need not be written again.
    bool changed = false;
};
[[nodiscard]] ScanOutcome scanForChanges(Index index, const TimeZone& timeZone, double cutoff,
                                         const std::string& home);


// Every "*.jsonl" below root at any depth, hidden items skipped.
[[nodiscard]] std::vector<LogCandidate> claudeAndCodexLogFiles(const std::string& root, const std::string& kind);
// The session files in ~/.gemini/tmp/<folder>/chats.
[[nodiscard]] std::vector<LogCandidate> geminiLogFiles(const std::string& home);

void scanFile(std::size_t job, std::span<const ScanJob> jobs, const TimeZone& timeZone, ScanCollector& collector);

// The bytes from offset up to limit (or the file's end when it is shorter);
// nothing when the file cannot be opened or read.
[[nodiscard]] std::optional<std::string> readLogFile(const std::string& path, std::uint64_t offset,
                                                     std::uint64_t limit);

// A scanned entry replaces a reused one of the same path.
[[nodiscard]] Index mergeScanned(Index reused, Index scanned);

}  // namespace orvane::CostService
