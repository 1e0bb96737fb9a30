// The sidebar column's width as the settings keep it: what a stored value
// reads as, and whether a new width is worth writing.
#pragma once

#include <optional>

namespace orvane::SidebarWidth {

inline constexpr double kMinimum = 245;  // also the default
inline constexpr double kMaximum = 520;
// Smaller moves are not written, so a divider that merely twitches leaves
// the settings file alone.
inline constexpr double kSmallestChange = 1;

// Clamped to kMinimum…kMaximum; not-a-number gives kMinimum.
[[nodiscard]] double clamped(double width);
// The width for a stored value: none, zero, negative or not a number give
// kMinimum; anything else is clamped.
[[nodiscard]] double read(std::optional<double> stored);
// The value to write when the user sets `width`, none when nothing is to be
// written: not a number, or less than kSmallestChange from what `stored`
// reads as.
[[nodiscard]] std::optional<double> toStore(std::optional<double> stored, double width);

}  // namespace orvane::SidebarWidth
