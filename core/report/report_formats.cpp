/*
 * Turns the weekly report's values into text through ICU, using the locale and zone passed in.
 * Most functions build the ICU objects they need for one call and discard them; the duration
 * functions instead share one DurationFormat per thread, fetched through durationFormat. Seconds
 * go through clampedSeconds before they are cut to integers, and text() picks the units to write.
 * Failures come back as an empty string or nullopt, except that formatInteger falls back to plain
 * digits.
 */
#include "core/report/report_formats.hpp"

#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/dtfmtsym.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

// Sunday 12:00 of the week, within an hour of it across a clock change:
// the range always ends on the week's Sunday.
constexpr double kWeekRangeSpan = 561600.0;
// Eight hours in seconds, so 63360 s is 2.2 working days.
constexpr double kWorkday = 28800.0;
// Far beyond any week; keeps the integer conversions defined.
constexpr double kLongest = 1e12;

// The view is copied into a string because ICU reads up to a terminating NUL, which a string_view
// need not have.
icu::Locale icuLocale(std::string_view locale) { return icu::Locale(std::string(locale).c_str()); }

// toUTF8String appends to its argument, so it starts from an empty string.
std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// createTimeZone hands over ownership. An identifier ICU does not know yields its "unknown" zone,
// which behaves as GMT, rather than null. Callers release the pointer into adoptTimeZone, which
// takes ownership in turn.
std::unique_ptr<icu::TimeZone> icuZone(const TimeZone& zone) {
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
}

// Half to even, as the number formatter rounds by default.
std::optional<std::string> formatNumber(double value, std::string_view locale, bool grouped, int minFraction,
                                        int maxFraction) {
    // ICU calls do nothing once the status holds a failure, so a status may be passed through
    // several calls and tested afterwards.
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .grouping(grouped ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                               .precision(icu::number::Precision::minMaxFraction(minFraction, maxFraction))
                               .formatDouble(value, status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return std::nullopt;
    return utf8(text);
}

// NaN is handled first because std::clamp would hand it back unchanged, and converting it to an
// integer is undefined. Negative input becomes 0 and infinity becomes kLongest, which fits an
// int64.
double clampedSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    return std::clamp(seconds, 0.0, kLongest);
}

// Hours and minutes in the locale's narrow units, joined as the locale
// joins units ("2h 30m"); a zero unit is left out unless it is the only one.
// The formatters are made once: making them costs far more than using them.
class DurationFormat {
public:
    explicit DurationFormat(std::string_view locale)
        : locale_(locale),
          hours_(unitFormatter(locale, icu::MeasureUnit::getHour())),
          minutes_(unitFormatter(locale, icu::MeasureUnit::getMinute())) {
        UErrorCode status = U_ZERO_ERROR;
        list_.reset(icu::ListFormatter::createInstance(icuLocale(locale), ULISTFMT_TYPE_UNITS, ULISTFMT_WIDTH_NARROW,
                                                       status));
        // The status is what tells whether the list formatter is usable, so a failed one is
        // dropped and text() tests only the pointer. Single units can still be written without it.
        if (U_FAILURE(status)) list_.reset();
    }

    [[nodiscard]] const std::string& locale() const { return locale_; }

    // text(2, 30) joins both units, text(2, 0) writes hours alone, and text(0, 5) or text(0, 0)
    // writes minutes alone. An empty string means ICU failed.
    std::string text(std::int64_t hours, std::int64_t minutes) const {
        UErrorCode status = U_ZERO_ERROR;
        if (hours <= 0 || minutes <= 0) {
            const auto& formatter = hours > 0 ? hours_ : minutes_;
            const icu::UnicodeString out =
                formatter.formatInt(static_cast<int64_t>(hours > 0 ? hours : minutes), status).toString(status);
            return U_SUCCESS(status) ? utf8(out) : std::string();
        }
        if (!list_) return {};
        // Both parts share one status, so a failure in either makes the join below a no-op and is
        // caught by the single check at the end.
        const icu::UnicodeString parts[2] = {hours_.formatInt(static_cast<int64_t>(hours), status).toString(status),
                                             minutes_.formatInt(static_cast<int64_t>(minutes), status).toString(status)};
        icu::UnicodeString out;
        list_->format(parts, 2, out, status);
        return U_SUCCESS(status) ? utf8(out) : std::string();
    }

private:
    static icu::number::LocalizedNumberFormatter unitFormatter(std::string_view locale, const icu::MeasureUnit& unit) {
        // No precision is set because text() passes whole numbers only.
        return icu::number::NumberFormatter::withLocale(icuLocale(locale)).unit(unit).unitWidth(UNUM_UNIT_WIDTH_NARROW);
    }

    std::string locale_;
    icu::number::LocalizedNumberFormatter hours_;
    icu::number::LocalizedNumberFormatter minutes_;
    std::unique_ptr<icu::ListFormatter> list_;
};

// One formatter per thread for the locale it last wrote in; a call in
// another locale (the language changed) drops it for a new one.
const DurationFormat& durationFormat(std::string_view locale) {
    // The returned reference is valid until this thread next calls with a different locale, which
    // destroys the object. Use it within the expression, as the callers here do, and do not store
    // it. Being thread-local, it needs no lock.
    thread_local std::unique_ptr<DurationFormat> cached;
    if (!cached || cached->locale() != locale) cached = std::make_unique<DurationFormat>(locale);
    return *cached;
}

// The remainder in C++ keeps the sign of the dividend, so a second step is needed for negative
// days: -1 % 7 is -1, plus 7 is 6, which is Sunday. Day 7 gives 0, Monday.
std::int64_t wrappedDay(std::int64_t dayIndex) { return ((dayIndex % 7) + 7) % 7; }

}  // namespace

std::string formatWeekLabel(std::int64_t offset, Date now, const TimeZone& zone, AppLanguage language) {
    if (offset == 0) return L10n::t(language, "shipped.week.this");
    if (offset == -1) return L10n::t(language, "shipped.week.last");
    // Offsets other than 0 and -1 have no fixed wording and show their dates, with the locale
    // derived from the language.
    return formatWeekRange(ShippedService::weekStart(offset, now, zone), zone, localeIdentifier(language));
}

std::string formatWeekRange(Date start, const TimeZone& zone, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    // "dMMM" is a skeleton, not a pattern: it names the fields, and the locale decides their order
    // and separators. Fields shared by both ends can then be written once, as the month in "Mar 3
    // – 9".
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(icu::UnicodeString("dMMM", -1, US_INV), icuLocale(locale), status));
    if (U_FAILURE(status) || !format) return {};
    // The zone must be set before formatting, as it decides which calendar day each end falls on.
    format->adoptTimeZone(icuZone(zone).release());
    // ICU dates are milliseconds since 1970, while the program's are seconds.
    const double from = secondsSince1970(start) * 1000.0;
    const icu::DateInterval interval(from, from + kWeekRangeSpan * 1000.0);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format->format(&interval, out, position, status);
    if (U_FAILURE(status)) return {};
    return utf8(out);
}

std::string formatInteger(std::int64_t value, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .grouping(UNUM_GROUPING_AUTO)
                               .formatInt(static_cast<int64_t>(value), status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString text = formatted.toString(status);
        if (U_SUCCESS(status) && !text.isEmpty()) return utf8(text);
    }
    // A count is still shown when ICU fails, only without grouping.
    return std::to_string(value);
}

// Hours are rounded, halves upwards, so 5400 s is 1.5 and reads as two hours. Minutes are cut, so
// 3599 s stays at 59 and never becomes "60m". The unused unit is passed as 0 so that text() writes
// a single one.
std::string formatRoundedDuration(double seconds, std::string_view locale) {
    const double s = clampedSeconds(seconds);
    if (s >= 3600) return durationFormat(locale).text(static_cast<std::int64_t>(std::round(s / 3600)), 0);
    return durationFormat(locale).text(0, static_cast<std::int64_t>(std::max(s, 60.0) / 60));
}

std::optional<std::string> formatWorkdays(double seconds, std::string_view locale) {
    const double days = seconds / kWorkday;
    // Written as a negated test so that NaN is refused as well.
    if (!(days >= 2) || !std::isfinite(days)) return std::nullopt;
    // One decimal below ten days, none from there on: 345600 s is "12". The minimum of 0 decimals
    // drops a trailing zero, so 57600 s is "2" and not "2.0".
    return formatNumber(days, locale, false, 0, days < 10 ? 1 : 0);
}

std::optional<std::string> formatParallelMultiplier(const ShippedReport& report, std::string_view locale) {
    // Ten minutes or less of wall-clock time gives no multiplier, which also keeps zero and NaN
    // out of the division.
    if (!(report.wallClockSeconds > 600)) return std::nullopt;
    const double ratio = report.agentSeconds / report.wallClockSeconds;
    // 9000 agent seconds over 3600 gives 2.5 and is shown; 4000 over 3600 is about 1.11 and is
    // not.
    if (!(ratio >= 1.2) || !std::isfinite(ratio)) return std::nullopt;
    return formatNumber(ratio, locale, false, 1, 1);
}

std::string formatWeekdayHour(double secondsSince1970, const TimeZone& zone, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status) || !generator) return {};
    // "j" stands for the hour in the locale's preferred 12- or 24-hour cycle. It is valid only in
    // a skeleton, so the generator must turn it into a real pattern before SimpleDateFormat sees
    // it.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEEj", -1, US_INV), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, loc, status);
    if (U_FAILURE(status)) return {};
    // Without this the formatter would use the process's default zone.
    format.adoptTimeZone(icuZone(zone).release());
    icu::UnicodeString out;
    format.format(secondsSince1970 * 1000.0, out);
    return utf8(out);
}

std::string weekdaySymbol(std::int64_t dayIndex, WeekdaySymbols symbols, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols table(icuLocale(locale), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    // The array belongs to `table`, so a name has to be copied out before the function returns.
    const icu::UnicodeString* names =
        table.getWeekdays(count, icu::DateFormatSymbols::FORMAT,
                          symbols == WeekdaySymbols::full ? icu::DateFormatSymbols::WIDE : icu::DateFormatSymbols::NARROW);
    // ICU's list is indexed by UCAL_SUNDAY (1) … UCAL_SATURDAY (7).
    const auto at = static_cast<int32_t>((wrappedDay(dayIndex) + 1) % 7) + 1;
    // Slot 0 of the list is unused. Monday, day 0, gives (0 + 1) % 7 + 1 = 2, and Sunday, day 6,
    // wraps to 1.
    if (names == nullptr || at >= count) return {};
    return utf8(names[at]);
}

std::string weekdayName(std::int64_t dayIndex, std::string_view locale) {
    return weekdaySymbol(dayIndex, WeekdaySymbols::full, locale);
}

std::string_view personaSymbol(ShippedPersona persona) {
    // There is no default case, so a compiler that checks enum switches can point out a persona
    // added without a symbol. The return after the switch covers values outside the enum.
    switch (persona) {
        case ShippedPersona::conductor: return "square.stack.3d.up.fill";
        case ShippedPersona::marathon: return "figure.run";
        case ShippedPersona::nightOwl: return "moon.stars.fill";
        case ShippedPersona::earlyBird: return "sunrise.fill";
        case ShippedPersona::weekender: return "calendar.badge.clock";
        case ShippedPersona::steady: return "metronome.fill";
        case ShippedPersona::shipper: return "shippingbox.fill";
    }
    return "shippingbox.fill";
}

std::vector<std::pair<std::string, double>> sortedBySeconds(const std::map<std::string, double>& byKind) {
    std::vector<std::pair<std::string, double>> out(byKind.begin(), byKind.end());
    // The sort must be stable: the map delivers its entries in key order, and that order is what
    // ties keep.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

namespace ShippedView {

std::string durationText(double seconds, std::string_view locale) {
    // The floor of 60 is applied before the cut to whole seconds, so zero, negative and NaN input
    // all read as one minute.
    const auto s = static_cast<std::int64_t>(std::max(clampedSeconds(seconds), 60.0));
    // 9059 s gives 2 hours and 1859 / 60 = 30 minutes; exactly 3600 s gives 1 and 0, and text()
    // leaves the minutes out.
    if (s >= 3600) return durationFormat(locale).text(s / 3600, s % 3600 / 60);
    return durationFormat(locale).text(0, s / 60);
}

}  // namespace ShippedView
}  // namespace orvane
