// Which of the Codex tool's rollout logs hold its newest rate limits, and
// how the end of one is read: the day folders of the last eight local days,
// the newest files among them, each file's last bytes cut into whole lines,
// and which of several readings wins. The application lists and reads the
// files; everything decided from their names, times and bytes is here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/codex_quota.hpp"
#include "core/foundation/time.hpp"

namespace orvane::CodexRollouts {

inline constexpr int dayCount = 8;          // today and the seven days before
inline constexpr std::size_t enoughFiles = 7;  // listing stops once more were found
inline constexpr std::size_t filesRead = 6;
inline constexpr std::size_t tailBytes = 96'000;
// Relative to the home folder.
inline constexpr std::string_view sessionsFolder = ".codex/sessions";

struct Candidate {
    std::string path;
    std::optional<double> modified;  // seconds since 1970; none when unknown
    bool operator==(const Candidate&) const = default;
};

// "yyyy/MM/dd" of the local day `daysBack` calendar days before `now`, so a
// short or long day (a change of summer time) skips or repeats no folder.
[[nodiscard]] std::string dayFolder(Date now, const Calendar& calendar, int daysBack);

// A file name whose extension is exactly "jsonl" (not ".json", not
// ".jsonl.bak", not a bare ".jsonl").
[[nodiscard]] bool isRollout(std::string_view fileName);

// Lists day after day, today first, until more than enoughFiles were
// collected or eight days were listed. `list` gets a day folder and gives
// its rollout files.
[[nodiscard]] std::vector<Candidate> collect(Date now, const Calendar& calendar,
                                             const std::function<std::vector<Candidate>(const std::string&)>& list);

// The paths to read: newest first (an unknown time counts as oldest; equal
// times keep their listing order), at most filesRead.
[[nodiscard]] std::vector<std::string> newest(std::vector<Candidate> candidates);

// The lines of a file's last bytes. With `cut` (the bytes begin after the
// file's start) the partial first line is dropped before the UTF-8 check,
// so a cut inside a character loses only that line. Bytes that are still
// not UTF-8 give no lines. A final line feed gives a last, empty line.
[[nodiscard]] std::vector<std::string> tailLines(std::string_view bytes, bool cut);

// The reading to keep when `next` comes after `kept` (files newest first):
// the later capture wins, an equal one keeps the newer file's, and a reading
// without capture time replaces the kept one.
void keepLatest(std::optional<CodexQuota>& kept, CodexQuota next);

}  // namespace orvane::CodexRollouts
