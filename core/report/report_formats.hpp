// The weekly report's figures as text: durations, weekdays, the week label
// and range, counts, workdays and the parallel multiplier. Numbers, dates
// and names are written in the interface language's locale (an ICU
// identifier such as "de_DE", never the system's), times in the zone given.
// The change against last week and the compact count live beside the week
// itself (core/activity/weekly/week_formats.hpp), since the cost screen uses
// them too.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/activity/weekly/shipped_persona.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

// "This week", "Last week", else the week's range ("Mar 3 – 9").
[[nodiscard]] std::string formatWeekLabel(std::int64_t offset, Date now, const TimeZone& zone, AppLanguage language);

// Monday to Sunday of the week starting at `start`, as the locale writes a
// range of days ("dMMM").
[[nodiscard]] std::string formatWeekRange(Date start, const TimeZone& zone, std::string_view locale);

// Grouped digits ("12,345").
[[nodiscard]] std::string formatInteger(std::int64_t value, std::string_view locale);

// Whole hours from an hour on ("6h"), else whole minutes, never under one.
[[nodiscard]] std::string formatRoundedDuration(double seconds, std::string_view locale);

// The time as eight-hour working days ("2.2"); nothing below two days.
[[nodiscard]] std::optional<std::string> formatWorkdays(double seconds, std::string_view locale);

// Agent time over wall-clock time with one decimal ("2.5"), only when the
// agents' overlap is worth showing.
[[nodiscard]] std::optional<std::string> formatParallelMultiplier(const ShippedReport& report, std::string_view locale);

// The full weekday and the hour in the locale's habit ("Wednesday 3 PM").
[[nodiscard]] std::string formatWeekdayHour(double secondsSince1970, const TimeZone& zone, std::string_view locale);

enum class WeekdaySymbols { veryShort, full };

// Day 0 is Monday, 6 Sunday; any other index wraps around the week.
[[nodiscard]] std::string weekdaySymbol(std::int64_t dayIndex, WeekdaySymbols symbols, std::string_view locale);
[[nodiscard]] std::string weekdayName(std::int64_t dayIndex, std::string_view locale);

// The system symbol a persona is drawn with.
[[nodiscard]] std::string_view personaSymbol(ShippedPersona persona);

// Most seconds first; equal ones keep the map's (alphabetical) order.
[[nodiscard]] std::vector<std::pair<std::string, double>> sortedBySeconds(const std::map<std::string, double>& byKind);

namespace ShippedView {

// Hours and minutes from an hour on ("2h 30m"), else minutes; anything
// under a minute, zero too, reads as one minute. Minutes are cut, not
// rounded. Called for every duration on screen, so each thread keeps the
// formatter of the last locale it wrote in.
[[nodiscard]] std::string durationText(double seconds, std::string_view locale);

}  // namespace ShippedView
}  // namespace orvane
