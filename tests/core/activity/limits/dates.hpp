// Dates compared as seconds so that a failing check prints readable numbers.
#pragma once

#include <optional>

#include "core/foundation/time.hpp"

namespace orvane::testing {

inline std::optional<double> seconds(std::optional<Date> d) {
    return d ? std::optional<double>(secondsSince1970(*d)) : std::nullopt;
}

inline Date later(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

}  // namespace orvane::testing
