// The date form of every Radar answer and cache: internet date-times in UTC
// with whole seconds ("2025-06-08T09:15:00Z").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/time.hpp"

namespace orvane::Radar {

// The second that holds `d`, written in UTC.
[[nodiscard]] std::string formatDate(Date d);
// Whole seconds only; a fraction or a malformed text gives none.
[[nodiscard]] std::optional<Date> parseDate(std::string_view text);

}  // namespace orvane::Radar
