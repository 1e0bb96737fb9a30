#include "core/radar/radar_date.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/foundation/internet_date.hpp"

namespace orvane::Radar {

std::string formatDate(Date d) {
    const double seconds = std::floor(secondsSince1970(d));
    // Beyond what a calendar year of four digits holds the text would not
    // read back; such a date is clamped to the ends of that range.
    constexpr double lowest = -62135596800.0;   // 0001-01-01T00:00:00Z
    constexpr double highest = 253402300799.0;  // 9999-12-31T23:59:59Z
    const auto whole = static_cast<std::int64_t>(std::isnan(seconds) ? 0.0 : std::clamp(seconds, lowest, highest));
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const CivilDate day = civilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", day.year, day.month, day.day, rest / 3600,
                       rest / 60 % 60, rest % 60);
}

std::optional<Date> parseDate(std::string_view text) { return parseInternetDate(text, FractionalSeconds::refused); }

}  // namespace orvane::Radar
