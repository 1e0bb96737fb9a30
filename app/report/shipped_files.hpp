// The weekly report's file work, for any thread and without Qt: the agents'
// transcripts listed under a home folder with their attributes, the changed
// ones read in parallel and continued, and the index file read and written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/report/scan_plan.hpp"
#include "core/report/shipped_index.hpp"

namespace orvane::ShippedService {

inline constexpr const char* indexFileName = "shipped-index.json";

// Every "*.jsonl" under ~/.claude/projects and ~/.codex/sessions (hidden
// items skipped), with what stat says of it.
[[nodiscard]] std::vector<Candidate> listTranscripts(const std::string& home);

// Feeds [job.offset, job.size) of the file to `into`, a bounded window at a
// time; false when it cannot be opened as a regular file or read. Opened
// non-blocking, so a FIFO in a transcript's place never stalls the scan.
using TranscriptReader = std::function<bool(const ScanJob& job, Continuation& into)>;
[[nodiscard]] bool readTranscript(const ScanJob& job, Continuation& into);

struct ScanOptions {
    std::string home;
    double cutoff = 0;
    // The processors this process may use when 0.
    std::size_t threads = 0;
    // readTranscript when empty; tests count the reads through their own.
    TranscriptReader reader;
};

// The index brought up to date with the transcripts: unchanged files keep
// their entries unread, the rest are read in parallel. Blocks until done.
[[nodiscard]] Index scan(const Index& index, const ScanOptions& options);

// An index file that is missing, too large or does not decode reads as an
// empty index, so everything is read anew and the file rewritten.
[[nodiscard]] Index readIndexFile(const std::filesystem::path& file);
// Written atomically into its folder, which is created first (mode 0700);
// false when it could not be written.
bool writeIndexFile(const std::filesystem::path& file, const Index& index);

}  // namespace orvane::ShippedService
