/*
 * Turns a moment into the start of its week, and numbers into short locale texts. Week arithmetic
 * runs on whole local day numbers and goes back to a moment only at the end, so a daylight-saving
 * change inside the week shifts nothing. Both text functions choose a scale and precision, then
 * hand the number to one ICU helper, which keeps no state between calls.
 */
#include "core/activity/weekly/week_formats.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/saturating.hpp"

namespace orvane {
namespace {

enum class Style { decimal, percent };

// A fresh formatter per call: these texts are few per screen.
std::string formatNumber(double value, Style style, int maxFractionDigits, std::string_view locale, bool grouped) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(std::string(locale).c_str());
    std::unique_ptr<icu::NumberFormat> format(style == Style::percent
                                                  ? icu::NumberFormat::createPercentInstance(loc, status)
                                                  : icu::NumberFormat::createInstance(loc, status));
    // An ICU failure gives an empty text, not an error.
    if (U_FAILURE(status) || !format) return {};
    format->setGroupingUsed(grouped);
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(maxFractionDigits);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

namespace ShippedService {

Date weekStart(std::int64_t offsetWeeks, Date now, const TimeZone& zone) {
    const std::int64_t today = ShippedWeek::dayNumber(secondsSince1970(now), zone);
    // weekdayFromDays: 1 = Sunday, so Monday is 2.
    const std::int64_t sinceMonday = (weekdayFromDays(today) + 5) % 7;
    // Day 0, 1970-01-01, was a Thursday: weekday 5 gives 3 days since Monday, so Monday is day -3,
    // and an offset of -1 gives -10.
    const std::int64_t monday = saturatingAdd(today - sinceMonday, saturatingMul(offsetWeeks, 7));
    return zone.dateFromLocal(static_cast<double>(monday) * 86400.0);
}

}  // namespace ShippedService

std::optional<WeekDelta> formatWeekDelta(double current, std::optional<double> previous, std::string_view locale) {
    // The comparisons are negated so that NaN is turned away too; past this line the divisor is
    // above 0.
    if (!previous || !(*previous > 0) || !(current > 0)) return std::nullopt;
    const double change = (current - *previous) / *previous;
    if (!std::isfinite(change) || std::fabs(change) < 0.05) return std::nullopt;
    // The sign lives in `up` alone: 100 to 75 is -0.25, shown as "25%" in en_US with `up` false.
    return WeekDelta{formatNumber(std::fabs(change), Style::percent, 0, locale, true), change > 0};
}

std::string formatCompactCount(std::int64_t count, std::string_view locale) {
    const auto value = static_cast<double>(count);
    // Negative counts land here too, whatever their size.
    if (count < 10000) return formatNumber(value, Style::decimal, 0, locale, true);
    // The short forms are never grouped: "1000 k", "1234.6 M".
    if (count < 1000000) return formatNumber(value / 1000.0, Style::decimal, 0, locale, false) + " k";
    return formatNumber(value / 1000000.0, Style::decimal, 1, locale, false) + " M";
}

}  // namespace orvane
