/*
 * Flattens day groups into rows of indices, by two routes. listRows walks groups that already
 * exist, while dayRows works straight from ungrouped records: it finds each record's day, sorts
 * indices by day and time, and opens a heading whenever the day changes.
 */
#include "core/activity/history/history_rows.hpp"

#include <algorithm>

namespace orvane::SessionHistory {

std::vector<ListRow> listRows(std::span<const DayGroup> groups) {
    std::size_t count = 0;
    // Groups of 2, 0 and 3 records reserve 3 + 0 + 4 = 7 rows.
    for (const DayGroup& g : groups) count += g.records.empty() ? 0 : g.records.size() + 1;
    std::vector<ListRow> rows;
    rows.reserve(count);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].records.empty()) continue;
        rows.push_back({g, 0, true});
        for (std::size_t r = 0; r < groups[g].records.size(); ++r) rows.push_back({g, r, false});
    }
    return rows;
}

DayRows dayRows(std::span<const SessionRecord> records, const Calendar& calendar) {
    struct Placed {
        double day;
        std::size_t index;
    };
    std::vector<Placed> placed;
    placed.reserve(records.size());
    // Records arrive mostly by time, so the last day's bounds answer most of
    // them without asking the zone.
    double start = 0, end = 0;
    // Until this is set, start and end hold no usable day and must not be trusted for a match.
    bool known = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double at = secondsSince1970(records[i].lastActivityAt);
        if (!known || at < start || at >= end) {
            const Date first = calendar.startOfDay(records[i].lastActivityAt);
            start = secondsSince1970(first);
            // The end is the start of the next calendar day, not start plus 86400 seconds, because
            // a day with a clock change is shorter or longer. It is exclusive, so a record exactly
            // at midnight belongs to the new day.
            end = secondsSince1970(calendar.startOfDay(calendar.addingDays(first, 1)));
            // A day that the zone cannot bound is looked up each time.
            known = end > start && at >= start && at < end;
        }
        placed.push_back({start, i});
    }
    // Sorting by day first keeps each day in one run, which the loop below needs to give it a
    // single heading. Records with equal times keep their given order.
    std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.day != b.day) return a.day > b.day;
        return records[a.index].lastActivityAt > records[b.index].lastActivityAt;
    });
    DayRows out;
    out.rows.reserve(records.size() + 32);
    for (const Placed& p : placed) {
        if (out.days.empty() || secondsSince1970(out.days.back()) != p.day) {
            out.days.push_back(dateFromSeconds(p.day));
            out.rows.push_back({out.days.size() - 1, 0, true});
        }
        out.rows.push_back({out.days.size() - 1, p.index, false});
    }
    return out;
}

}  // namespace orvane::SessionHistory
