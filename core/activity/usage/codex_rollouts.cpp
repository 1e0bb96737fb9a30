/*
 * Chooses which logs to read from their day folders and modification times, and cuts the end of a
 * log into lines. collect walks the folders named by dayFolder through the caller's listing
 * function, and newest ranks what was gathered and hands back paths. tailLines and keepLatest
 * serve the step after that, for the bytes and the readings of the chosen files. Nothing is
 * remembered between calls.
 */
#include "core/activity/usage/codex_rollouts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/foundation/text.hpp"

namespace orvane::CodexRollouts {

std::string dayFolder(Date now, const Calendar& calendar, int daysBack) {
    // Counting in day numbers needs no case for month or year ends: one day before 2023/03/01
    // gives 2023/02/28.
    const CivilDate day = civilFromDays(calendar.localDayNumber(now) - daysBack);
    return fmt::format("{:04}/{:02}/{:02}", day.year, day.month, day.day);
}

bool isRollout(std::string_view fileName) {
    constexpr std::string_view extension = ".jsonl";
    return fileName.size() > extension.size() && text::endsWith(fileName, extension);
}

std::vector<Candidate> collect(Date now, const Calendar& calendar,
                               const std::function<std::vector<Candidate>(const std::string&)>& list) {
    std::vector<Candidate> found;
    for (int d = 0; d < dayCount; ++d) {
        auto day = list(dayFolder(now, calendar, d));
        found.insert(found.end(), std::make_move_iterator(day.begin()), std::make_move_iterator(day.end()));
        // Tested after a whole day was added, so no day is taken in part: 7 files go on to the
        // next day, 8 stop.
        if (found.size() > enoughFiles) break;
    }
    return found;
}

std::vector<std::string> newest(std::vector<Candidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Two unknown times must compare as equal, or the order would not be strict and the sort
        // undefined.
        if (!b.modified) return a.modified.has_value();
        return a.modified && *a.modified > *b.modified;
    });
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < candidates.size() && i < filesRead; ++i) paths.push_back(std::move(candidates[i].path));
    return paths;
}

std::vector<std::string> tailLines(std::string_view bytes, bool cut) {
    if (cut) {
        const auto feed = bytes.find('\n');
        // Without a line feed, the bytes are all one partial line.
        if (feed == std::string_view::npos) return {};
        bytes.remove_prefix(feed + 1);
    }
    if (bytes.empty() || !text::isValidUtf8(bytes)) return {};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto feed = bytes.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

void keepLatest(std::optional<CodexQuota>& kept, CodexQuota next) {
    if (kept && kept->capturedAt && next.capturedAt && !(*next.capturedAt > *kept->capturedAt)) return;
    kept = std::move(next);
}

}  // namespace orvane::CodexRollouts
