// Transcript times ("2025-06-01T14:03:27.512Z") read at fixed character
// positions as UTC, without a date parser: this runs for most lines of every
// transcript scanned.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/foundation/time.hpp"

namespace orvane::SessionHistory {

// Seconds since 1970 UTC of a text in the layout YYYY-MM-DDTHH:MM:SS whose
// first character is the first digit of the year. Separators, fractions and
// zone offsets are not read.
[[nodiscard]] std::optional<double> parseTimestamp(std::string_view text);

// The time after the first "timestamp":" in the line.
[[nodiscard]] std::optional<double> lineTime(std::string_view line);

using orvane::daysFromCivil;

}  // namespace orvane::SessionHistory
