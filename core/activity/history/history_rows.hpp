// The history list as one flat run of rows: a heading row for each day, then
// that day's records. The list view shows any number of them, so a row is
// two indices into the day groups, never a copy of a record.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/activity/history/history_search.hpp"

namespace orvane::SessionHistory {

struct ListRow {
    std::size_t group = 0;
    // Only for a record row.
    std::size_t record = 0;
    bool isHeading = false;
    bool operator==(const ListRow&) const = default;
};

// Days in the groups' order (latest first), each heading before its records;
// a group without records has no heading.
[[nodiscard]] std::vector<ListRow> listRows(std::span<const DayGroup> groups);

// The rows of groupByDay without its copies: a row's group indexes `days`
// and its record indexes the records given, which must outlive the rows.
struct DayRows {
    // The first moment of each day, latest first.
    std::vector<Date> days;
    std::vector<ListRow> rows;
    bool operator==(const DayRows&) const = default;
};
[[nodiscard]] DayRows dayRows(std::span<const SessionRecord> records, const Calendar& calendar);

}  // namespace orvane::SessionHistory
