// Internet date-times (RFC 3339): "2025-06-01T14:00:00Z",
// "2025-06-01T14:00:00.123+02:00". Strict: four-digit year, two-digit fields,
// an upper-case "T" and "Z", a zone written "Z" or as a signed hours ":"
// minutes offset, and dates that exist in the Gregorian calendar.
#pragma once

#include <optional>
#include <string_view>

#include "core/foundation/time.hpp"

namespace orvane {

enum class FractionalSeconds {
    refused,   // "…:SS" then the zone
    required,  // "…:SS.f…" (one or more digits) then the zone
};

[[nodiscard]] std::optional<Date> parseInternetDate(std::string_view text, FractionalSeconds fraction);

}  // namespace orvane
