// Dates compared as seconds so that a failing check prints readable numbers.
#pragma once

#include <optional>

#include "core/foundation/time.hpp"

namespace orvane::testing {

inline std::optional<double> seconds(std::optional<Date> d) {
    return d ? std::optional<double>(secondsSince1970(*d)) : std::nullopt;
}

inline Date later(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

// The zone most limit tests read messages in.
inline const TimeZone& berlin() {
    static const TimeZone zone = *TimeZone::fromIdentifier("Europe/Berlin");
    return zone;
}
inline Date inBerlin(int y, int mo, int d, int h, int mi = 0) { return Calendar(berlin()).date(y, mo, d, h, mi); }

}  // namespace orvane::testing
