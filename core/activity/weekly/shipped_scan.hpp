// Condenses a Claude or Codex transcript into its weekly-report record by
// plain substring tests on the compact JSON the agents write (no decoding:
// this runs over every line of every transcript on each refresh).
//
// A scan can be continued: the result of one call, passed back with only the
// lines appended since, gives what one scan of the whole file would. Callers
// pass complete lines only; completeLines() finds where they end.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/weekly/shipped_file_stats.hpp"

namespace orvane {

struct ShippedScanResult {
    ShippedFileStats stats;
    // Id of the last Claude message whose output tokens were counted, without
    // its "msg_" prefix; passed back on the next scan of the same file.
    std::optional<std::string> lastClaudeMessageID;

    bool operator==(const ShippedScanResult&) const = default;
};

namespace ShippedScan {

// The largest pause that still joins two moments of activity.
inline constexpr double mergeGap = 300.0;

// `lines` are transcript lines without terminators; `kind` is "claude" or
// "codex" (any other kind gathers intervals and cwd only).
[[nodiscard]] ShippedScanResult aggregate(std::span<const std::string> lines, std::string_view kind,
                                          std::optional<ShippedFileStats> resuming,
                                          std::optional<std::string> lastClaudeMessageID);
[[nodiscard]] ShippedFileStats aggregate(std::span<const std::string> lines, std::string_view kind);

[[nodiscard]] std::vector<ActivityInterval> mergeIntervals(std::vector<double> timestamps, double gap);
[[nodiscard]] std::vector<ActivityInterval> mergeIntervalList(std::vector<ActivityInterval> intervals, double gap);

struct CompleteLines {
    std::vector<std::string> lines;
    // Bytes up to and including the last line feed: what the caller adds to
    // the size it stores, so that a line still being written is read whole by
    // the next scan instead of half now and lost then.
    std::size_t consumedBytes = 0;
};
// Splits the bytes appended to a transcript at line feeds, keeping only the
// lines that a line feed ends.
[[nodiscard]] CompleteLines completeLines(std::string_view appended);

}  // namespace ShippedScan
}  // namespace orvane
