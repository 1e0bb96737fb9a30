/*
 * Reads transcript lines by substring search and condenses them into counts and activity
 * intervals. Each line gives its timestamp and, until one is found, the folder; then the counter
 * for the given kind looks at it. Timestamps become intervals only after the loop, and are then
 * merged with those of the resumed record. Continuing a scan needs both the earlier record and the
 * last Claude message id, because one message can span two scans.
 */
#include "core/activity/weekly/shipped_scan.hpp"

#include <algorithm>

#include "core/activity/history/session_scan.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ShippedScan {
namespace {

constexpr std::string_view kCwd = "\"cwd\":\"";
constexpr std::string_view kUser = "\"type\":\"user\"";
constexpr std::string_view kAssistant = "\"type\":\"assistant\"";
constexpr std::string_view kToolUse = "\"type\":\"tool_use\"";
constexpr std::string_view kMessageID = "\"id\":\"msg_";
constexpr std::string_view kOutputTokens = "\"output_tokens\":";
constexpr std::string_view kUserMessage = "\"type\":\"user_message\"";
constexpr std::string_view kFunctionCall = "\"type\":\"function_call\"";
constexpr std::string_view kTotalTokenUsage = "\"total_token_usage\":";
// Meta lines, sub-agent lines, tool results and local command output.
constexpr std::string_view kNotPrompt[] = {"\"isMeta\":true", "\"isSidechain\":true", "toolUseResult",
                                           "\"tool_result\"", "<local-command-stdout>"};

// Counts one Claude line into `stats`. `lastID` carries over from line to line, and through
// aggregate from scan to scan, so that a message's output tokens are added once.
void countClaude(std::string_view line, ShippedFileStats& stats, std::optional<std::string>& lastID) {
    if (text::contains(line, kUser) &&
        std::none_of(std::begin(kNotPrompt), std::end(kNotPrompt), [&](auto n) { return text::contains(line, n); }))
        stats.prompts = saturatingAdd(stats.prompts, 1);

    if (!text::contains(line, kAssistant)) return;
    // Every line of a message carries its own tool calls, so these count
    // before the duplicate test.
    std::int64_t tools = 0;
    for (std::string_view rest = line;;) {
        const auto at = text::find(rest, kToolUse);
        if (at == std::string_view::npos) break;
        ++tools;
        // Moving past the whole match makes the loop advance each time, so it ends and no
        // occurrence counts twice.
        rest.remove_prefix(at + kToolUse.size());
    }
    stats.toolCalls = saturatingAdd(stats.toolCalls, tools);

    auto idAt = text::find(line, kMessageID);
    if (idAt == std::string_view::npos) return;
    idAt += kMessageID.size();
    auto idEnd = line.find('"', idAt);
    if (idEnd == std::string_view::npos) return;
    // The id is a view into the line; it is copied into `lastID` below because it must outlive
    // this line.
    std::string_view id = line.substr(idAt, idEnd - idAt);
    // A message written over several lines repeats its usage on each.
    if (lastID && *lastID == id) return;
    // The id is remembered only when a token count was found, so a line without usage does not
    // stop a later line of the same message from being counted.
    if (auto tokens = text::digitsAfter(line, kOutputTokens)) {
        stats.outputTokens = saturatingAdd(stats.outputTokens, *tokens);
        lastID = std::string(id);
    }
}

// Counts one Codex line. The token maximum is kept apart from `stats` and written back by
// aggregate once all lines are read.
void countCodex(std::string_view line, ShippedFileStats& stats, std::int64_t& tokenMaximum) {
    if (text::contains(line, kUserMessage)) stats.prompts = saturatingAdd(stats.prompts, 1);
    // The needle includes the closing quote, so a type that merely begins with function_call does
    // not match.
    if (text::contains(line, kFunctionCall)) stats.toolCalls = saturatingAdd(stats.toolCalls, 1);
    // The search for the output count starts after the total's key, so an output_tokens value
    // earlier in the line is not taken for the running total.
    if (auto at = text::find(line, kTotalTokenUsage); at != std::string_view::npos) {
        // A running total for the whole conversation: the largest is its output.
        if (auto tokens = text::digitsAfter(line.substr(at + kTotalTokenUsage.size()), kOutputTokens))
            tokenMaximum = std::max(tokenMaximum, *tokens);
    }
}

}  // namespace

ShippedScanResult aggregate(std::span<const std::string> lines, std::string_view kind,
                            std::optional<ShippedFileStats> resuming, std::optional<std::string> lastClaudeMessageID) {
    ShippedFileStats stats;
    std::vector<ActivityInterval> previous;
    if (resuming) {
        stats = std::move(*resuming);
        // The old intervals are set aside so that they can be merged with the new ones at the end.
        // A resumed record keeps its own `kind`, while the argument chooses the counter.
        previous = std::move(stats.intervals);
        stats.intervals.clear();
    } else {
        stats.kind = std::string(kind);
    }
    const bool claude = kind == "claude";
    const bool codex = kind == "codex";
    // Moving out of the optional's value leaves the optional itself engaged, so this test still
    // tells a resumed scan. Starting from the stored total keeps the maximum right when the new
    // lines hold no token count: 500 stays 500.
    std::int64_t codexTokens = resuming ? stats.outputTokens : 0;
    std::optional<std::string> lastID = std::move(lastClaudeMessageID);
    std::vector<double> timestamps;

    for (const std::string& text : lines) {
        std::string_view line = text;
        // Lines that do not open a JSON object, empty ones included, add neither time nor counts.
        if (line.empty() || line.front() != '{') continue;
        if (auto t = SessionHistory::lineTime(line)) timestamps.push_back(*t);
        if (!stats.cwd) {
            // Taken as it stands: an escaped quote ends the folder there.
            if (auto cwd = SessionHistory::rawValueAfter(line, kCwd)) stats.cwd = std::string(*cwd);
        }
        if (claude)
            countClaude(line, stats, lastID);
        else if (codex)
            countCodex(line, stats, codexTokens);
    }

    if (codex) stats.outputTokens = codexTokens;
    auto fresh = mergeIntervals(std::move(timestamps), mergeGap);
    previous.insert(previous.end(), fresh.begin(), fresh.end());
    // Merging the old and new lists together joins activity across the scan border: an old
    // interval ending at 1000 and a new one starting at 1200 become one, as the pause is within
    // 300 s.
    stats.intervals = mergeIntervalList(std::move(previous), mergeGap);
    return {std::move(stats), std::move(lastID)};
}

ShippedFileStats aggregate(std::span<const std::string> lines, std::string_view kind) {
    return aggregate(lines, kind, std::nullopt, std::nullopt).stats;
}

// Sorting first lets the timestamps come in any order. With a gap of 300, the times 0, 100 and 500
// give [0, 100] and [500, 500]; a lone moment is an interval of zero length.
std::vector<ActivityInterval> mergeIntervals(std::vector<double> timestamps, double gap) {
    std::vector<ActivityInterval> out;
    if (timestamps.empty()) return out;
    std::sort(timestamps.begin(), timestamps.end());
    double start = timestamps.front(), last = start;
    for (std::size_t i = 1; i < timestamps.size(); ++i) {
        const double t = timestamps[i];
        if (!(t - last <= gap)) {
            out.push_back({start, last});
            start = t;
        }
        last = t;
    }
    // The loop stores an interval only when the next one begins, so the last one is still open
    // here.
    out.push_back({start, last});
    return out;
}

std::vector<ActivityInterval> mergeIntervalList(std::vector<ActivityInterval> intervals, double gap) {
    std::vector<ActivityInterval> out;
    if (intervals.empty()) return out;
    std::stable_sort(intervals.begin(), intervals.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    out.push_back(intervals.front());
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        auto& last = out.back();
        // The larger end is kept because an interval may lie inside the one before it: [0, 900]
        // followed by [100, 200] must still end at 900.
        if (intervals[i][0] - last[1] <= gap)
            last[1] = std::max(last[1], intervals[i][1]);
        else
            out.push_back(intervals[i]);
    }
    return out;
}

// For "ab\ncd" this returns the line "ab" and 3 consumed bytes, leaving "cd" for the next call.
// Without any line feed it returns no lines and 0.
CompleteLines completeLines(std::string_view appended) {
    CompleteLines out;
    std::size_t start = 0;
    for (auto end = appended.find('\n'); end != std::string_view::npos; end = appended.find('\n', start)) {
        out.lines.emplace_back(appended.substr(start, end - start));
        start = end + 1;
    }
    out.consumedBytes = start;
    return out;
}

}  // namespace orvane::ShippedScan
