// The live texts of the navigation rows: the week's hours, the server
// count, and the quota gauges (percent, bar fill, colour level, tooltip).
// Locale-free on purpose: the pills always use a decimal point.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

// None below half an hour (and for none or not a number); "13 h" from 10
// hours on; else one decimal with ".0" dropped ("0.5 h", "3 h", "10 h").
[[nodiscard]] std::optional<std::string> hoursPillText(std::optional<double> hours);
// None for no servers; else the whole count.
[[nodiscard]] std::optional<std::string> serverPillText(std::optional<double> count);

// The quota row shows at most this many gauges.
inline constexpr std::size_t kMaxGauges = 3;
// The first windows of activeWindows at `now`, highest percent first.
[[nodiscard]] std::vector<QuotaWindow> gaugeWindows(const std::vector<QuotaWindow>& all, Date now);
// "sidebar.quotaOpen" when a gauge shows, else "sidebar.quotaSub".
[[nodiscard]] std::string_view quotaSubtitleKey(bool anyGauge);

// Rounded half away from zero, then "%": 2.5 gives "3%", 120 gives "120%".
// Not a number reads as 0.
[[nodiscard]] std::string percentText(double percent);
// The filled share of the bar, 0…1; below 0 or not a number is 0.
[[nodiscard]] double gaugeFraction(double percent);
// The fill's width on a bar `barWidth` wide: never under 3 points.
[[nodiscard]] double gaugeFillWidth(double percent, double barWidth);
inline constexpr double kGaugeMinimumFill = 3;
// "Session (5 h) · 42%".
[[nodiscard]] std::string gaugeTooltip(std::string_view title, std::string_view percent);

}  // namespace orvane
