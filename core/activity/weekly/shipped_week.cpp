/*
 * Builds the weekly report from the per-transcript records, and answers questions about week ends,
 * day numbers and streaks. The build clips each record's intervals to the week, scales its counts
 * by the share of its time that falls inside, and spreads that time over local days and hours. The
 * clipped intervals of all records are also pooled, since concurrency and wall-clock time can only
 * be found across transcripts. Local time is reached by adding the zone's offset to seconds since
 * 1970 and then dividing into days and hours.
 */
#include "core/activity/weekly/shipped_week.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "core/foundation/saturating.hpp"

namespace orvane::ShippedWeek {
namespace {

constexpr double kDay = 86400.0;
constexpr double kHour = 3600.0;

double offsetAt(const TimeZone& zone, double t) { return zone.offsetSeconds(dateFromSeconds(t)); }

// Takes the sign of the divisor, unlike std::fmod, so times before 1970 still land inside a day:
// -3600 modulo 86400 is 82800, which is hour 23.
double floorMod(double a, double b) { return a - b * std::floor(a / b); }

// Converting an out-of-range double to an integer is undefined behaviour in C++, so the limits are
// tested first. The constant is 2^63, one more than the largest 64-bit value; NaN becomes 0.
std::int64_t clampToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

struct Peak {
    std::int64_t count = 0;
    std::optional<double> at;
};

// Sweeps over start and end events in order of time, keeping a running count of open intervals and
// the highest count seen.
Peak concurrencySweep(std::span<const ActivityInterval> intervals) {
    std::vector<std::pair<double, int>> events;
    events.reserve(intervals.size() * 2);
    for (const auto& i : intervals) {
        if (!(i[1] - i[0] >= 60.0)) continue;
        events.emplace_back(i[0], +1);
        events.emplace_back(i[1], -1);
    }
    // At equal times an end comes before a start.
    std::sort(events.begin(), events.end());
    Peak peak;
    std::int64_t running = 0;
    double at = 0;
    for (const auto& [time, change] : events) {
        running += change;
        // The strict comparison keeps the first moment at which the peak was reached, not a later
        // one that equals it.
        if (running > peak.count) {
            peak.count = running;
            at = time;
        }
    }
    if (peak.count >= 2) peak.at = at;
    return peak;
}

// Adds up covered time with overlaps counted once: [0, 100], [50, 150] and [200, 250] give 150 +
// 50 = 200. The list is taken by value because it gets sorted.
double unionLength(std::vector<ActivityInterval> intervals) {
    if (intervals.empty()) return 0;
    std::stable_sort(intervals.begin(), intervals.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    double total = 0;
    ActivityInterval current = intervals.front();
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        if (intervals[i][0] <= current[1]) {
            current[1] = std::max(current[1], intervals[i][1]);
        } else {
            total += current[1] - current[0];
            current = intervals[i];
        }
    }
    return total + (current[1] - current[0]);
}

// The zone's offsets within one week, as runs that start at each transition:
// a zone lookup costs far more than the rest of cutting an interval into hours.
class WeekOffsets {
public:
    WeekOffsets(const TimeZone& zone, double from, double to) : zone_(zone), from_(from), until_(to) {
        // The first run starts at `from`, so `runs_` is never empty and every time inside the
        // covered range has a run.
        runs_.push_back({from, offsetAt(zone, from)});
        double t = from;
        while (auto next = zone.nextTransition(dateFromSeconds(t))) {
            t = secondsSince1970(*next);
            if (!(t < to)) break;
            if (runs_.size() == kMaxRuns) {
                // With the table full, the covered range is cut at the first transition not
                // stored; at() then asks the zone directly for later times, so the cap costs speed
                // and not correctness.
                until_ = t;
                break;
            }
            runs_.push_back({t, offsetAt(zone, t)});
        }
    }

    [[nodiscard]] double at(double t) const {
        if (!(t >= from_ && t < until_)) return offsetAt(zone_, t);
        // Searches from the last run back to the latest one that starts at or before t. The start
        // of a run belongs to that run, so the new offset applies from the transition itself.
        std::size_t i = runs_.size() - 1;
        while (i > 0 && t < runs_[i].start) --i;
        return runs_[i].offset;
    }

private:
    static constexpr std::size_t kMaxRuns = 8;
    struct Run {
        double start, offset;
    };
    // Held by reference, so the zone must outlive this object.
    const TimeZone& zone_;
    double from_, until_;
    std::vector<Run> runs_;
};

// Cuts [s, e] at local hour boundaries into the heat-map cells and days.
void spread(double s, double e, double base, const WeekOffsets& offsets, ShippedReport& report) {
    double t = s;
    while (t < e) {
        const double offset = offsets.at(t);
        const double x = t + offset;
        // The next local full hour, converted back to UTC seconds. With an offset of 19800 (5.5
        // hours) and t = 0, local time is 05:30 and the boundary is 21600 - 19800 = 1800.
        const double next = std::floor(x / kHour) * kHour + kHour - offset;
        const double day = std::floor(x / kDay) - base;
        const double hour = std::floor(floorMod(x, kDay) / kHour);
        const double end = std::min(next, e);
        // Checked before the casts, because the values index fixed arrays of 7 days and 24 hours.
        if (day >= 0 && day <= 6 && hour >= 0 && hour <= 23) {
            report.heatmap[static_cast<std::size_t>(day)][static_cast<std::size_t>(hour)] += end - t;
            report.dailySeconds[static_cast<std::size_t>(day)] += end - t;
        }
        // If rounding leaves the boundary at or before t, the loop would never advance, so it
        // stops here.
        if (!(end > t)) break;
        t = end;
    }
}

// count × share rounded half away from zero, clamped to 64 bits.
std::int64_t scaled(std::int64_t count, double share) {
    return clampToInt64(std::round(static_cast<double>(count) * share));
}

}  // namespace

ShippedReport build(std::span<const ShippedFileStats> files, Date weekStart, const TimeZone& timeZone) {
    ShippedReport report(weekStart);
    const double ws = secondsSince1970(weekStart);
    const double we = weekEnd(weekStart, timeZone);
    const WeekOffsets offsets(timeZone, ws, we);
    // The local day number of the week's start; spread subtracts it so that this day becomes row
    // 0.
    const double base = std::floor((ws + offsets.at(ws)) / kDay);

    std::vector<ActivityInterval> all;
    std::vector<ActivityInterval> kept;
    struct Folder {
        double seconds = 0;
        std::set<std::string> kinds;
    };
    std::map<std::string, Folder> folders;

    for (const ShippedFileStats& file : files) {
        kept.clear();
        double secs = 0;
        for (const auto& i : file.intervals) {
            const double s = std::max(i[0], ws), e = std::min(i[1], we);
            // One that touches the border in one point stays, with zero length.
            if (s <= e) {
                kept.push_back({s, e});
                secs += e - s;
            }
        }
        // A transcript with nothing inside the week does not count as a session and adds no kind
        // or folder.
        if (kept.empty()) continue;

        report.sessions = saturatingAdd(report.sessions, 1);
        report.agentSeconds += secs;
        report.secondsByKind[file.kind] += secs;
        all.insert(all.end(), kept.begin(), kept.end());

        const double total = file.totalSeconds();
        // The counts carry no times of their own, so they are shared out by activity time: 1800 of
        // 7200 s gives 0.25, and 10 prompts become 2.5, rounded to 3. A record whose intervals all
        // have zero length counts in full, which also avoids dividing by zero.
        const double share = total > 0 ? secs / total : 1.0;
        report.prompts = saturatingAdd(report.prompts, scaled(file.prompts, share));
        report.toolCalls = saturatingAdd(report.toolCalls, scaled(file.toolCalls, share));
        report.outputTokens = saturatingAdd(report.outputTokens, scaled(file.outputTokens, share));

        if (file.cwd) {
            Folder& folder = folders[*file.cwd];
            folder.seconds += secs;
            folder.kinds.insert(file.kind);
        }
        for (const auto& i : kept) spread(i[0], i[1], base, offsets, report);
    }

    const Peak peak = concurrencySweep(all);
    report.maxConcurrency = peak.count;
    report.peakConcurrencyAt = peak.at;
    for (const auto& i : all) report.longestSessionSeconds = std::max(report.longestSessionSeconds, i[1] - i[0]);
    // `all` is moved away here, so the concurrency sweep and the longest interval have to be
    // worked out before this line.
    report.wallClockSeconds = unionLength(std::move(all));

    for (auto& [cwd, folder] : folders) report.projects.push_back({cwd, folder.seconds, std::move(folder.kinds)});
    // The map delivers folders sorted by path, and the stable sort keeps that order among folders
    // with equal time.
    std::stable_sort(report.projects.begin(), report.projects.end(),
                     [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    return report;
}

// Adds seven calendar days instead of a fixed number of seconds, since a week with a clock change
// can be an hour shorter or longer. The fixed 604800 s serve only when the calendar gives no
// finite result.
double weekEnd(Date weekStart, const TimeZone& timeZone) {
    const double end = secondsSince1970(Calendar(timeZone).addingDays(weekStart, 7));
    if (!std::isfinite(end)) return secondsSince1970(weekStart) + 604800.0;
    return end;
}

// Numbers local days from 1970, rounding down: time 0 in a zone one hour behind UTC falls on day
// -1. Non-finite input skips the zone lookup and is clamped.
std::int64_t dayNumber(double of, const TimeZone& timeZone) {
    if (!std::isfinite(of)) return clampToInt64(of);
    return clampToInt64(std::floor((of + offsetAt(timeZone, of)) / kDay));
}

std::int64_t streak(const std::set<std::int64_t>& activeDays, std::int64_t today) {
    if (activeDays.empty()) return 0;
    // A day without activity so far does not break the streak; counting then starts from
    // yesterday. Days 10, 11 and 12 give 3 when today is 12 or 13, and 0 when it is 14.
    std::int64_t day = activeDays.contains(today) ? today : saturatingAdd(today, -1);
    std::int64_t count = 0;
    while (activeDays.contains(day)) {
        ++count;
        // Decrementing the smallest value would overflow, which is undefined for signed integers.
        if (day == std::numeric_limits<std::int64_t>::min()) break;
        --day;
    }
    return count;
}

std::int64_t maxConcurrency(std::span<const ActivityInterval> of) { return concurrencySweep(of).count; }

}  // namespace orvane::ShippedWeek
