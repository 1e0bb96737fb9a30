// Numbers, amounts, lists, times and durations written the way the
// interface language's locale writes them (never the system's): the time
// left until a reset, a clock time, a list of names, a money amount and how
// long ago something was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

// How long until a reset in the locale's narrow units: days and hours from a
// day on, else hours and minutes ("3h 5m"), zero units left out, never less
// than a minute. Nothing when the locale's formatter gives nothing.
[[nodiscard]] std::optional<std::string> remainingTime(AppLanguage language, double secondsLeft);

// Hour and minute in the locale's 12- or 24-hour habit ("3:07 PM"), after
// the abbreviated weekday with `withWeekday` ("Tue 3:07 PM").
[[nodiscard]] std::string clockTime(AppLanguage language, Date date, const TimeZone& zone, bool withWeekday);

// "A and B", "A, B, and C" in the locale; nothing when the formatter fails.
[[nodiscard]] std::optional<std::string> listText(AppLanguage language, const std::vector<std::string>& items);

// A money amount in `currencyCode` (three letters), else the locale's own
// currency: no fraction digits for a whole amount, else at most two.
// Nothing when the formatter fails or the code is not three ASCII letters.
[[nodiscard]] std::optional<std::string> currencyText(AppLanguage language, double amount,
                                                      const std::optional<std::string>& currencyCode);

// "2 min. ago", "in 3 hr." in the locale's short style, in the largest unit
// that fits (seconds up to years). Nothing when the formatter fails.
[[nodiscard]] std::optional<std::string> timeAgo(AppLanguage language, Date date, Date now);
// The same in full unit names ("5 minutes ago", "vor 5 Minuten").
[[nodiscard]] std::optional<std::string> timeAgoFull(AppLanguage language, Date date, Date now);

// Each word's first letter upper case and the rest lower case, by the rules
// of no particular locale ("max" and "MAX" give "Max").
[[nodiscard]] std::string capitalizedWords(std::string_view text);

}  // namespace orvane
