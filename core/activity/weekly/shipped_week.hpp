// The weekly report built from the per-transcript records, and the calendar
// questions around it (week end, local day numbers, streaks). The zone is
// always an argument; nothing here reads the host's clock or zone.
#pragma once

#include <cstdint>
#include <set>
#include <span>

#include "core/activity/weekly/shipped_file_stats.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/time.hpp"

namespace orvane::ShippedWeek {

// `weekStart` is normally the Monday 00:00 that starts the ISO week.
[[nodiscard]] ShippedReport build(std::span<const ShippedFileStats> files, Date weekStart, const TimeZone& timeZone);

// Seven calendar days after weekStart, in seconds since 1970: 604,800 s
// give or take a daylight-saving hour.
[[nodiscard]] double weekEnd(Date weekStart, const TimeZone& timeZone);

// The local day number of a moment (seconds since 1970): days since
// 1970-01-01 of its wall-clock date in the zone.
[[nodiscard]] std::int64_t dayNumber(double of, const TimeZone& timeZone);

// Consecutive active days ending today, or yesterday while today is not
// active yet.
[[nodiscard]] std::int64_t streak(const std::set<std::int64_t>& activeDays, std::int64_t today);

// The most intervals of at least 60 s running at one moment; one that ends
// exactly when another begins does not overlap it.
[[nodiscard]] std::int64_t maxConcurrency(std::span<const ActivityInterval> of);

}  // namespace orvane::ShippedWeek
