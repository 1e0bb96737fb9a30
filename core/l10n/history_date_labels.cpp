/*
 * Turns moments into localized text through ICU. A day heading first asks for a relative word and
 * falls back to a medium date when there is none; a time label goes directly to a short time
 * format. Both formats pass through one helper that sets the zone and converts to UTF-8, and a
 * format ICU could not create yields an empty string.
 */
#include "core/l10n/history_date_labels.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace orvane {
namespace {

icu::Locale localeOf(AppLanguage language) { return icu::Locale(std::string(localeIdentifier(language)).c_str()); }

// ICU's zone for ours; a fixed offset made here has a private name ICU cannot
// look up, so it is rebuilt from its offset at `at`.
icu::TimeZone* icuZone(const TimeZone& zone, Date at) {
    const std::string& id = zone.identifier();
    // For an id it does not know, ICU returns its unknown zone rather than null, hence the
    // comparison. The caller owns whichever zone is returned.
    icu::TimeZone* made = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id));
    if (*made == icu::TimeZone::getUnknown()) {
        delete made;
        // SimpleTimeZone counts its raw offset in milliseconds: 3600 seconds become 3600000.
        made = new icu::SimpleTimeZone(zone.offsetSeconds(at) * 1000, icu::UnicodeString::fromUTF8(id));
    }
    return made;
}

std::string formatted(icu::DateFormat* format, Date at, const TimeZone& zone) {
    if (format == nullptr) return {};
    // The format takes ownership of the zone here, so it must not be deleted in this function. The
    // format itself still belongs to the caller.
    format->adoptTimeZone(icuZone(zone, at));
    icu::UnicodeString text;
    // ICU dates are milliseconds since 1970, as a double.
    format->format(secondsSince1970(at) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU's words for the days around today ("today", "avant-hier"); empty when
// the language has none for that distance.
icu::UnicodeString relativeDayWord(std::int64_t daysFromNow, const icu::Locale& locale) {
    UDateDirection direction;
    switch (daysFromNow) {
    case -2: direction = UDAT_DIRECTION_LAST_2; break;
    case -1: direction = UDAT_DIRECTION_LAST; break;
    case 0: direction = UDAT_DIRECTION_THIS; break;
    case 1: direction = UDAT_DIRECTION_NEXT; break;
    case 2: direction = UDAT_DIRECTION_NEXT_2; break;
    default: return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString word;
    formatter.format(direction, UDAT_ABSOLUTE_DAY, word, status);
    if (U_FAILURE(status)) return {};
    return word;
}

}  // namespace

std::string historyDayHeading(Date day, Date now, const TimeZone& zone, AppLanguage language) {
    const icu::Locale locale = localeOf(language);
    const Calendar calendar(zone);
    // Subtracting local day numbers counts calendar days, not elapsed hours: 23:50 seen from 00:10
    // the next morning gives -1 and so the word for yesterday, though only 20 minutes passed.
    icu::UnicodeString text = relativeDayWord(calendar.localDayNumber(day) - calendar.localDayNumber(now), locale);
    if (text.isEmpty()) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        text = icu::UnicodeString::fromUTF8(formatted(format.get(), day, zone));
    }
    // Upper-casing comes last so that it covers both the relative word and the date, under the
    // locale's own case rules.
    text.toUpper(locale);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string historyTimeLabel(Date at, const TimeZone& zone, AppLanguage language) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, localeOf(language)));
    return formatted(format.get(), at, zone);
}

}  // namespace orvane
