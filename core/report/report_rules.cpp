/*
 * Derives the weekly report's figures from the transcript index without keeping state. rebuild is
 * the centre: it filters the index once through reportFiles, then feeds that same list to the
 * selected week, the week before it, the streak and the best-week search. Git figures take a
 * separate path: gitWeek sums them per project and repository, and rebuild accepts the result only
 * if its week start matches. The argument builders at the end supply the git command lines.
 */
#include "core/report/report_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/activity/usage/cost_summary.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/activity/weekly/week_formats.hpp"

namespace orvane::ShippedService {
namespace {

// Cuts towards zero, so 1700000000.9 becomes "1700000000". The bounds lie just inside the range of
// a 64-bit integer, because converting a double beyond it is undefined.
std::string wholeSeconds(double t) {
    if (std::isnan(t)) return "0";
    const double clamped = std::clamp(std::trunc(t), -9.2e18, 9.2e18);
    return std::to_string(static_cast<long long>(clamped));
}

}  // namespace

// The selectable weeks run from -4 to 0: -9 becomes -4, and 3 becomes 0.
std::int64_t clampedWeekOffset(std::int64_t offset) { return std::clamp<std::int64_t>(offset, kOldestWeekOffset, 0); }

std::vector<ShippedFileStats> reportFiles(const Index& index) {
    std::vector<ShippedFileStats> files;
    files.reserve(index.size());
    for (const auto& [path, entry] : index) {
        // An entry with no recorded working folder is kept.
        if (entry.stats.cwd && CostService::isInHiddenFolder(*entry.stats.cwd)) continue;
        files.push_back(entry.stats);
    }
    return files;
}

std::set<std::int64_t> activeDays(std::span<const ShippedFileStats> files, const TimeZone& zone) {
    std::set<std::int64_t> days;
    for (const ShippedFileStats& file : files) {
        for (const auto& [start, end] : file.intervals) {
            // Negated so that an interval with a NaN end is skipped too.
            if (!(end - start >= 60)) continue;
            auto first = ShippedWeek::dayNumber(start, zone);
            auto last = ShippedWeek::dayNumber(end, zone);
            if (last < first) std::swap(first, last);
            // An interval is merged activity, never weeks long; the cap keeps
            // a damaged index from filling memory.
            last = std::min(last, first + 366);
            // Both end days count, so work from 23:30 to 00:30 marks two days. The set absorbs
            // days that several intervals share.
            for (auto day = first; day <= last; ++day) days.insert(day);
        }
    }
    return days;
}

BestWeek bestWeek(std::span<const ShippedFileStats> files, double storedBest, std::int64_t weekOffset,
                  double currentAgentSeconds, Date now, const TimeZone& zone) {
    // A stored figure that is negative or not finite counts as none.
    double best = std::isfinite(storedBest) ? std::max(storedBest, 0.0) : 0.0;
    // Offsets are relative to `now`, not to the selected week, so the result does not change while
    // the user browses.
    for (std::int64_t offset = kOldestWeekOffset; offset <= -1; ++offset) {
        const double a = ShippedWeek::build(files, weekStart(offset, now, zone), zone).agentSeconds;
        best = std::max(best, a);
    }
    // Equalling the best is not enough, and with no earlier time at all (best is 0) nothing counts
    // as a personal best.
    return {best, weekOffset == 0 && best > 0 && currentAgentSeconds > best};
}

std::optional<double> restoredPillHours(std::optional<double> storedWeekStart, std::optional<double> storedHours,
                                        Date currentWeekStart) {
    // The comparison is exact, so the stored start must be the very value secondsSince1970 gave,
    // as Pill::weekStart is in rebuild. A missing start is compared as 0.
    if (!storedHours || storedWeekStart.value_or(0) != secondsSince1970(currentWeekStart)) return std::nullopt;
    return storedHours;
}

GitWeek gitWeek(double weekStart, std::span<const ProjectGit> projects) {
    GitWeek week;
    week.weekStart = weekStart;
    std::set<std::string> counted;
    for (const ProjectGit& p : projects) {
        if (p.stats.commits < 1) continue;
        week.byProject.insert_or_assign(p.path, p.stats);
        // insert reports true only for a repository's first project. Two projects of one
        // repository with 5 commits each both appear in byProject, but the totals gain 5, not 10.
        if (counted.insert(p.repository).second) week.totals = week.totals + p.stats;
    }
    return week;
}

Rebuilt rebuild(const Index& index, std::int64_t weekOffset, double storedBest, const std::optional<GitWeek>& git,
                Date now, const TimeZone& zone) {
    const auto files = reportFiles(index);
    const Date start = weekStart(weekOffset, now, zone);
    Rebuilt out;
    out.report = ShippedWeek::build(files, start, zone);
    // Figures fetched for another week, for instance before the selection moved, are ignored and
    // the report's git part stays as build left it.
    if (git && git->weekStart == secondsSince1970(start)) out.report.git = git->totals;
    out.previousReport = ShippedWeek::build(files, weekStart(weekOffset - 1, now, zone), zone);
    // The streak is counted from today over all indexed days, whichever week is selected.
    out.streakDays = ShippedWeek::streak(activeDays(files, zone), ShippedWeek::dayNumber(secondsSince1970(now), zone));
    // The selected week's time is passed as the current one; bestWeek uses it only when weekOffset
    // is 0, where the two are the same.
    out.best = bestWeek(files, storedBest, weekOffset, out.report.agentSeconds, now, zone);
    if (weekOffset == 0) out.pill = Pill{out.report.agentSeconds / 3600.0, secondsSince1970(start)};
    return out;
}

std::vector<std::string> gitLogArguments(double since, double until) {
    // The "-c" settings have to stand before "log", since they are options of git itself. In the
    // output each commit opens with byte 1, then the commit time, a tab and the raw message,
    // closed by byte 2; the numstat lines follow. The control bytes delimit the message, which may
    // itself span lines.
    return {"-c",
            "color.ui=never",
            "-c",
            "log.showSignature=false",
            "log",
            "--since=" + wholeSeconds(since),
            "--until=" + wholeSeconds(until),
            "--no-merges",
            "--no-textconv",
            "--no-ext-diff",
            "--pretty=format:%x01%ct%x09%B%x02",
            "--numstat"};
}

std::vector<std::string> gitCommonDirArguments() {
    // Without the absolute format git may answer with a relative path such as ".git", which would
    // look the same for different repositories.
    return {"rev-parse", "--path-format=absolute", "--git-common-dir"};
}

}  // namespace orvane::ShippedService
