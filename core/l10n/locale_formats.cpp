/*
 * Formats values for display through ICU. Each call builds its ICU objects afresh, so no state is
 * shared. One UErrorCode runs through the steps of a function: ICU calls do nothing once it holds
 * a failure, so one check covers several of them. Failure comes back as an empty optional, but as
 * an empty string from clockTime and as the unchanged input from capitalizedWords. Both timeAgo
 * functions go through relativeText, which takes unit and count from relativeAmount.
 */
#include "core/l10n/locale_formats.hpp"

#include <unicode/brkiter.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <fmt/format.h>

namespace orvane {
namespace {

icu::Locale localeOf(AppLanguage language) { return icu::Locale(std::string(localeIdentifier(language)).c_str()); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> remainingTime(AppLanguage language, double secondsLeft) {
    // NaN is caught first because clamp would pass it through; the upper limit keeps the cast
    // below within int64_t. The lower limit leaves at least one of the two amounts nonzero: 60 s
    // gives 0 hours and 1 minute.
    const double clamped = std::isnan(secondsLeft) ? 60.0 : std::clamp(secondsLeft, 60.0, 1e15);
    const auto seconds = static_cast<std::int64_t>(clamped);
    const bool days = seconds >= 86'400;
    // 11,100 s gives 3 hours and 5 minutes; 93,900 s gives 1 day and 2 hours, the 5 minutes left
    // over being dropped.
    const std::int64_t large = days ? seconds / 86'400 : seconds / 3'600;
    const std::int64_t small = days ? seconds % 86'400 / 3'600 : seconds % 3'600 / 60;

    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(localeOf(language), UMEASFMT_WIDTH_NARROW, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Zero units are left out, as a clock-style phrase would read oddly with "0h".
    std::vector<icu::Measure> measures;
    measures.reserve(2);
    auto add = [&](std::int64_t amount, icu::MeasureUnit* unit) {
        // The create functions hand over ownership, so the unit is held here and freed when the
        // amount is zero or a step failed; otherwise release passes it to the Measure, which
        // adopts it.
        std::unique_ptr<icu::MeasureUnit> owned(unit);
        if (amount == 0 || U_FAILURE(status)) return;
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amount)), owned.release(), status);
    };
    add(large, days ? icu::MeasureUnit::createDay(status) : icu::MeasureUnit::createHour(status));
    add(small, days ? icu::MeasureUnit::createHour(status) : icu::MeasureUnit::createMinute(status));
    if (U_FAILURE(status) || measures.empty()) return std::nullopt;
    icu::UnicodeString result;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), result, position, status);
    if (U_FAILURE(status) || result.isEmpty()) return std::nullopt;
    return utf8(result);
}

std::string clockTime(AppLanguage language, Date date, const TimeZone& zone, bool withWeekday) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeOf(language);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    // The skeleton letter j stands for the locale's preferred hour form; getBestPattern turns it
    // into a real pattern with the locale's order and separators.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(withWeekday ? "EEEjm" : "jm", -1, US_INV), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // Until this call the formatter uses the default zone, so it has to come before format. The
    // formatter takes ownership of the zone; ICU gives GMT for an identifier it does not know.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
    icu::UnicodeString out;
    format.format(secondsSince1970(date) * 1000.0, out);
    return utf8(out);
}

std::optional<std::string> listText(AppLanguage language, const std::vector<std::string>& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(localeOf(language), status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString out;
    format->format(texts.data(), static_cast<int32_t>(texts.size()), out, status);
    // Empty output counts as a failure only when there were items; an empty list gives an empty
    // text.
    if (U_FAILURE(status) || (out.isEmpty() && !items.empty())) return std::nullopt;
    return utf8(out);
}

std::optional<std::string> currencyText(AppLanguage language, double amount,
                                        const std::optional<std::string>& currencyCode) {
    if (!std::isfinite(amount)) return std::nullopt;
    const icu::Locale locale = localeOf(language);
    UErrorCode status = U_ZERO_ERROR;
    char16_t code[4] = {};
    if (currencyCode) {
        const std::string& given = *currencyCode;
        if (given.size() != 3 || !std::all_of(given.begin(), given.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            })) {
            return std::nullopt;
        }
        // Clearing bit 0x20 upper-cases an ASCII letter ('e' 0x65 to 'E' 0x45), which holds only
        // because the check above let nothing but letters through. The fourth element stays 0 and
        // ends the code.
        for (int i = 0; i < 3; ++i) code[i] = static_cast<char16_t>(given[static_cast<std::size_t>(i)] & ~0x20);
    } else {
        ucurr_forLocale(locale.getName(), code, 4, &status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    const icu::CurrencyUnit unit(code, status);
    if (U_FAILURE(status)) return std::nullopt;
    const bool whole = amount - std::trunc(amount) == 0;
    const int32_t usual = ucurr_getDefaultFractionDigits(code, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Overrides the currency's own digits. A whole 12 shows none; 12.5 has two digits where
    // `usual` is 2 but one where it is 0, and a currency with three usual digits is held to two.
    const auto precision = whole ? icu::number::Precision::integer()
                                 : icu::number::Precision::minMaxFraction(std::min(usual, 2), 2);
    const auto formatted =
        icu::number::NumberFormatter::withLocale(locale).unit(unit).precision(precision).formatDouble(amount, status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString out = formatted.toString(status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    return utf8(out);
}

namespace {

// The largest unit that fits the span, and how many whole ones it holds.
struct RelativeAmount {
    double amount;
    URelativeDateTimeUnit unit;
};

// Steps run from largest to smallest and the first that fits wins. The count is cut, not rounded:
// 5,400 s is 1 hour, 29 days are 4 weeks. A month counts as 30 days and a year as 365, so 364 days
// are 12 months. Expects a span of zero or more.
RelativeAmount relativeAmount(double span) {
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {365 * 86'400.0, UDAT_REL_UNIT_YEAR}, {30 * 86'400.0, UDAT_REL_UNIT_MONTH}, {7 * 86'400.0, UDAT_REL_UNIT_WEEK},
        {86'400.0, UDAT_REL_UNIT_DAY},        {3'600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    for (const Step& step : steps) {
        if (span >= step.seconds) return {std::trunc(span / step.seconds), step.unit};
    }
    return {std::trunc(span), UDAT_REL_UNIT_SECOND};
}

std::optional<std::string> relativeText(AppLanguage language, Date date, Date now, UDateRelativeDateTimeFormatterStyle style) {
    const double delta = secondsSince1970(date) - secondsSince1970(now);
    if (!std::isfinite(delta)) return std::nullopt;
    // The unit is chosen from the distance alone; the sign goes back on when the number is
    // formatted, negative meaning past.
    const RelativeAmount chosen = relativeAmount(std::abs(delta));
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(localeOf(language), nullptr, style, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out;
    // The very moment reads as past ("0 seconds ago"), not "in 0 seconds".
    format.formatNumeric(delta <= 0 ? -chosen.amount : chosen.amount, chosen.unit, out, status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    return utf8(out);
}

}  // namespace

std::optional<std::string> timeAgo(AppLanguage language, Date date, Date now) {
    return relativeText(language, date, now, UDAT_STYLE_SHORT);
}

std::optional<std::string> timeAgoFull(AppLanguage language, Date date, Date now) {
    return relativeText(language, date, now, UDAT_STYLE_LONG);
}

std::string capitalizedWords(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(text);
    // The root locale keeps language-specific case rules out, such as the Turkish dotted capital
    // I. The iterator decides where words begin and stays owned here.
    u.toTitle(words.get(), icu::Locale::getRoot());
    return utf8(u);
}

}  // namespace orvane
