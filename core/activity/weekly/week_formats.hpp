// The week the cost and weekly-report screens count (the ISO week, from
// Monday 00:00 in the user's zone) and the two number texts they share: the
// change against last week and a short token count. The moment, the zone and
// the locale are arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/time.hpp"

namespace orvane {

namespace ShippedService {

// Monday 00:00 of the week holding `now` in `zone` (the day's first moment
// when a transition skips midnight), moved by `offsetWeeks` whole weeks.
[[nodiscard]] Date weekStart(std::int64_t offsetWeeks, Date now, const TimeZone& zone);

}  // namespace ShippedService

struct WeekDelta {
    std::string percent;  // the change's magnitude, "25%" in en_US
    bool up = false;
    bool operator==(const WeekDelta&) const = default;
};

// Nothing unless both weeks are above 0 and the change is 5 % or more
// either way. `locale` is an ICU identifier ("en_US", "de_DE").
[[nodiscard]] std::optional<WeekDelta> formatWeekDelta(double current, std::optional<double> previous,
                                                       std::string_view locale);

// "9,999", "12 k", "3.4 M": digits grouped below 10,000 only, the
// decimal sign of the locale.
[[nodiscard]] std::string formatCompactCount(std::int64_t count, std::string_view locale);

}  // namespace orvane
