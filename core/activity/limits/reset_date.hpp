// Reads the moment a usage limit lifts out of an agent's message: an ISO
// timestamp, seconds since 1970, a month-name date, a relative duration or a
// clock time, with an optional zone in the text. Text is read by characters
// (grapheme clusters); the moment, calendar and zone are always arguments.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/foundation/time.hpp"

namespace orvane::RateLimitSignals {

// Phrases after which a relative duration is read.
inline constexpr std::array<std::string_view, 10> relativeAnchors = {
    "again in ", "retry in ", "retrying in ", "resets in ", "reset in ",
    "available in ", "back in ", "again after ", "retry after ", "wait ",
};
// Month 1 to 12.
inline constexpr std::array<std::string_view, 12> monthPrefixes = {
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec",
};
// Besides digits, the characters an ISO timestamp may hold.
inline constexpr std::array<std::string_view, 8> timestampCharacters = {"-", ":", "T", "t", ".", "+", "Z", "z"};

// Limits of what counts as a reset moment.
inline constexpr double epochWindow = 31'536'000;      // 365 days either side of now
inline constexpr double maxRelativeDuration = 2'592'000;  // 30 days

// The reset moment of a message: the zone named in the text (else `timeZone`)
// and then the first reader that finds one, in this order: ISO timestamp,
// epoch number, month-name date, relative duration, clock time.
[[nodiscard]] std::optional<Date> resetDate(std::string_view text, Date now, const Calendar& calendar,
                                            const TimeZone& timeZone);

// The first readable ISO-8601 timestamp; one without an offset is read in
// `timeZone`.
[[nodiscard]] std::optional<Date> isoDate(std::string_view text, const TimeZone& timeZone);
// The first 10-digit (seconds) or 13-digit (milliseconds) number within
// epochWindow of now.
[[nodiscard]] std::optional<Date> epochDate(std::string_view text, Date now);
// "Jan 5, 2026 at 3pm", "January 5 10:00": without a year, the next one.
[[nodiscard]] std::optional<Date> monthDayDate(std::string_view text, Date now, const Calendar& calendar);
// "try again in 2 hours 30 minutes", "retry after 1.5h".
[[nodiscard]] std::optional<Date> relativeDate(std::string_view text, Date now);
// "resets 3pm", "back at 17:30", "resets Mon 9am": the next such moment after now.
[[nodiscard]] std::optional<Date> clockDate(std::string_view text, Date now, const Calendar& calendar);

// A zone named in parentheses (database identifier, or a short abbreviation),
// else offset 0 (or the offset that follows) for a UTC or GMT word.
[[nodiscard]] std::optional<TimeZone> timeZone(std::string_view text);

// Seconds of a lower-case duration unit ("s", "min", "hours", "d", …).
[[nodiscard]] std::optional<double> unitSeconds(std::string_view unit);

}  // namespace orvane::RateLimitSignals
