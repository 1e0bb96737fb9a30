/*
 * Turns raw numbers into the short texts and bar sizes of the navigation rows. The pills and the
 * percent text share one rounding helper, which deals with NaN and huge values before the cast to
 * an integer. A percent may lie above 100: its text shows it as it is, while the bar clamps it.
 */
#include "core/sidebar/nav_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/activity/usage/quota_windows.hpp"

namespace orvane {
namespace {

// Half away from zero, saturated to the range of long long.
long long roundedWhole(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    // Casting a double outside the range of long long is undefined, so values near the limit,
    // infinities included, saturate first.
    if (r >= 9.2e18) return std::numeric_limits<long long>::max();
    if (r <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

}  // namespace

std::optional<std::string> hoursPillText(std::optional<double> hours) {
    if (!hours || std::isnan(*hours) || *hours < 0.5) return std::nullopt;
    const double h = *hours;
    if (h >= 10) return fmt::format("{} h", roundedWhole(h));
    // fmt never reads the locale: the separator is always a point.
    std::string text = fmt::format("{:.1f} h", h);
    // 9.97 is below 10 yet formats as "10.0 h", which becomes "10 h" here.
    for (auto at = text.find(".0"); at != std::string::npos; at = text.find(".0")) text.erase(at, 2);
    return text;
}

std::optional<std::string> serverPillText(std::optional<double> count) {
    if (!count || std::isnan(*count)) return std::nullopt;
    const long long n = roundedWhole(*count);
    // Tested after rounding: 0.4 becomes 0 and shows no pill, 0.5 becomes 1 and does.
    if (n <= 0) return std::nullopt;
    return fmt::format("{}", n);
}

std::vector<QuotaWindow> gaugeWindows(const std::vector<QuotaWindow>& all, Date now) {
    std::vector<QuotaWindow> shown = activeWindows(all, now);
    if (shown.size() > kMaxGauges) shown.resize(kMaxGauges);
    return shown;
}

std::string_view quotaSubtitleKey(bool anyGauge) { return anyGauge ? "sidebar.quotaOpen" : "sidebar.quotaSub"; }

std::string percentText(double percent) { return fmt::format("{}%", roundedWhole(percent)); }

double gaugeFraction(double percent) {
    if (std::isnan(percent)) return 0;
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

double gaugeFillWidth(double percent, double barWidth) {
    // On a bar 100 wide, 1 percent would fill 1 and is raised to 3; 42 percent fills 42.
    return std::max(kGaugeMinimumFill, barWidth * gaugeFraction(percent));
}

std::string gaugeTooltip(std::string_view title, std::string_view percent) {
    return fmt::format("{} \u00B7 {}", title, percent);
}

}  // namespace orvane
