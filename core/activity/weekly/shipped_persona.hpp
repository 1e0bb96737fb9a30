// The one-word character of a week, picked from its report by a fixed order
// of rules; the application maps each to its title, text and symbol.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class ShippedPersona { conductor, marathon, nightOwl, earlyBird, weekender, steady, shipper };

inline constexpr std::array<ShippedPersona, 7> kShippedPersonaAllCases = {
    ShippedPersona::conductor, ShippedPersona::marathon, ShippedPersona::nightOwl, ShippedPersona::earlyBird,
    ShippedPersona::weekender, ShippedPersona::steady,   ShippedPersona::shipper,
};

[[nodiscard]] std::string_view rawValue(ShippedPersona persona);

template <>
std::optional<ShippedPersona> fromRawValue<ShippedPersona>(std::string_view raw);

namespace ShippedWeek {

// Nothing for a week with too little activity.
[[nodiscard]] std::optional<ShippedPersona> persona(const ShippedReport& report);

}  // namespace ShippedWeek
}  // namespace orvane
