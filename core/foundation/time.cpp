/*
 * Turns moments into local dates and back: ICU supplies the zone rules, while the day arithmetic
 * is plain code. Copies of a TimeZone share one read-only Impl. Calendar adds the zone's offset to
 * a moment and splits the sum into a day number and the seconds of that day; the way back ends in
 * dateFromLocal, which settles wall-clock times that a transition skips or repeats. ICU counts
 * milliseconds, so values are scaled at its calls.
 */
#include "core/foundation/time.hpp"

#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <cstdio>

namespace orvane {

struct TimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
    std::string id;
};

namespace {

constexpr double kMsPerSecond = 1000.0;

std::string idOf(const icu::TimeZone& z) {
    icu::UnicodeString u;
    z.getID(u);
    std::string s;
    u.toUTF8String(s);
    return s;
}

// Takes ownership of `z`, which must not be null. The id is copied out once so that identifier()
// can return a reference.
std::shared_ptr<const TimeZone::Impl> makeImpl(icu::TimeZone* z) {
    auto impl = std::make_shared<TimeZone::Impl>();
    impl->zone.reset(z);
    impl->id = idOf(*z);
    return impl;
}

}  // namespace

Date now() {
    return std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
}

// Counts years from 1 March, which puts the leap day last, in eras of 400 years (146097 days). Day
// 0 shifts to 719468: era 4, day 135080 in it, year 369, day 306 of that year, month index 10, so
// 1 January, and March-based 1969 reads as 1970.
CivilDate civilFromDays(std::int64_t z) {
    z += 719468;
    // Division truncates toward zero; the bias makes it round down, so doe stays in 0…146096 for
    // negative z too.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day, 146096, which would otherwise give year 400 instead of 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {m <= 2 ? y + 1 : y, static_cast<int>(m), static_cast<int>(d)};
}

std::optional<TimeZone> TimeZone::fromIdentifier(std::string_view id) {
    if (id.empty()) return std::nullopt;
    icu::UnicodeString uid = icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
    std::unique_ptr<icu::TimeZone> z(icu::TimeZone::createTimeZone(uid));
    // ICU answers an id it does not know with its unknown zone, not with null.
    if (!z || *z == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(makeImpl(z.release()));
}

std::optional<TimeZone> TimeZone::fromDatabaseIdentifier(std::string_view id) {
    // ICU's aliases inherited from Java, which the time-zone database lacks.
    static constexpr std::string_view kLegacy[] = {
        "ACT", "AET", "AGT", "ART", "AST", "BET", "BST", "CAT", "CNT", "CST", "CTT", "EAT", "ECT",
        "IET", "IST", "JST", "MIT", "NET", "NST", "PLT", "PNT", "PRT", "PST", "SST", "VST",
    };
    for (std::string_view legacy : kLegacy)
        if (id == legacy) return std::nullopt;
    if (id.empty()) return std::nullopt;
    icu::UnicodeString uid = icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
    icu::UnicodeString canonical;
    UBool isSystemId = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(uid, canonical, isSystemId, status);
    // A custom offset can pass without an error, yet it is no system id. The canonical name goes
    // unused, so an alias keeps its own spelling.
    if (U_FAILURE(status) || !isSystemId) return std::nullopt;
    return fromIdentifier(id);
}

// Matches case exactly. "PDT" and "PST" both give the Los Angeles zone with its seasonal changes,
// not a fixed offset.
std::optional<TimeZone> TimeZone::fromAbbreviation(std::string_view abbreviation) {
    struct Entry { std::string_view abbreviation, zone; };
    static constexpr Entry kTable[] = {
        {"ADT", "America/Halifax"},     {"AKDT", "America/Juneau"},   {"AKST", "America/Juneau"},
        {"ART", "America/Argentina/Buenos_Aires"},                    {"AST", "America/Halifax"},
        {"BDT", "Asia/Dhaka"},          {"BRST", "America/Sao_Paulo"}, {"BRT", "America/Sao_Paulo"},
        {"BST", "Europe/London"},       {"CAT", "Africa/Harare"},     {"CDT", "America/Chicago"},
        {"CEST", "Europe/Paris"},       {"CET", "Europe/Paris"},      {"CLST", "America/Santiago"},
        {"CLT", "America/Santiago"},    {"COT", "America/Bogota"},    {"CST", "America/Chicago"},
        {"EAT", "Africa/Addis_Ababa"},  {"EDT", "America/New_York"},  {"EEST", "Europe/Athens"},
        {"EET", "Europe/Athens"},       {"EST", "America/New_York"},  {"GMT", "GMT"},
        {"GST", "Asia/Dubai"},          {"HKT", "Asia/Hong_Kong"},    {"HST", "Pacific/Honolulu"},
        {"ICT", "Asia/Bangkok"},        {"IRST", "Asia/Tehran"},      {"IST", "Asia/Kolkata"},
        {"JST", "Asia/Tokyo"},          {"KST", "Asia/Seoul"},        {"MDT", "America/Denver"},
        {"MSD", "Europe/Moscow"},       {"MSK", "Europe/Moscow"},     {"MST", "America/Denver"},
        {"NZDT", "Pacific/Auckland"},   {"NZST", "Pacific/Auckland"}, {"PDT", "America/Los_Angeles"},
        {"PET", "America/Lima"},        {"PHT", "Asia/Manila"},       {"PKT", "Asia/Karachi"},
        {"PST", "America/Los_Angeles"}, {"SGT", "Asia/Singapore"},    {"TRT", "Europe/Istanbul"},
        {"UTC", "UTC"},                 {"WAT", "Africa/Lagos"},      {"WEST", "Europe/Lisbon"},
        {"WET", "Europe/Lisbon"},       {"WIT", "Asia/Jakarta"},
    };
    for (const Entry& e : kTable)
        if (e.abbreviation == abbreviation) return fromIdentifier(e.zone);
    return std::nullopt;
}

TimeZone TimeZone::utc() {
    // ICU owns the zone behind getGMT, so Impl needs a clone that it may delete.
    static const std::shared_ptr<const Impl> impl = makeImpl(icu::TimeZone::getGMT()->clone());
    return TimeZone(impl);
}

// The offset also makes the id: 19800 gives "GMT+0530", -12600 gives "GMT-0330".
TimeZone TimeZone::fixedOffset(int seconds) {
    if (seconds == 0) return utc();
    int a = seconds < 0 ? -seconds : seconds;
    char name[32];
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
    return TimeZone(makeImpl(new icu::SimpleTimeZone(seconds * 1000, icu::UnicodeString(name, -1, US_INV))));
}

TimeZone TimeZone::current() {
    icu::TimeZone* z = icu::TimeZone::detectHostTimeZone();
    if (!z) return utc();
    if (*z == icu::TimeZone::getUnknown()) {
        delete z;
        return utc();
    }
    return TimeZone(makeImpl(z));
}

const std::string& TimeZone::identifier() const { return impl_->id; }

int TimeZone::offsetSeconds(Date at) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    impl_->zone->getOffset(secondsSince1970(at) * kMsPerSecond, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date at) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    impl_->zone->getOffset(secondsSince1970(at) * kMsPerSecond, false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}

// Local time is UTC plus offset, so the offset is subtracted: local 7200 one hour east is moment
// 3600. Only a BasicTimeZone takes the choice between former and latter; for other zones both
// arguments have no effect. If ICU fails, the local time is read as UTC.
Date TimeZone::dateFromLocal(double localSeconds, WallTime skipped, WallTime repeated) const {
    auto* basic = dynamic_cast<const icu::BasicTimeZone*>(impl_->zone.get());
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    if (basic) {
        auto opt = [](WallTime w) { return w == WallTime::former ? UCAL_TZ_LOCAL_FORMER : UCAL_TZ_LOCAL_LATTER; };
        basic->getOffsetFromLocal(localSeconds * kMsPerSecond, opt(skipped), opt(repeated), raw, dst, status);
    } else {
        impl_->zone->getOffset(localSeconds * kMsPerSecond, true, raw, dst, status);
    }
    if (U_FAILURE(status)) return dateFromSeconds(localSeconds);
    return dateFromSeconds(localSeconds - (raw + dst) / kMsPerSecond);
}

std::optional<Date> TimeZone::nextTransition(Date after) const {
    auto* basic = dynamic_cast<const icu::BasicTimeZone*>(impl_->zone.get());
    if (!basic) return std::nullopt;
    icu::TimeZoneTransition t;
    if (!basic->getNextTransition(secondsSince1970(after) * kMsPerSecond, false, t)) return std::nullopt;
    return dateFromSeconds(t.getTime() / kMsPerSecond);
}

DateComponents Calendar::components(Date d) const {
    const double local = secondsSince1970(d) + zone_.offsetSeconds(d);
    // Rounding down keeps moments before 1970 right: -1 s in UTC is day -1, second 86399, so
    // 1969-12-31 23:59:59.
    const double dayStart = std::floor(local / 86400.0);
    const auto days = static_cast<std::int64_t>(dayStart);
    const double secOfDay = local - dayStart * 86400.0;
    const CivilDate c = civilFromDays(days);
    DateComponents out;
    out.year = c.year;
    out.month = c.month;
    out.day = c.day;
    double whole = std::floor(secOfDay);
    out.fraction = secOfDay - whole;
    auto s = static_cast<int>(whole);
    // A moment just short of midnight can round up to 86400.0 in the subtraction above; without
    // the clamp the hour would be 24.
    if (s >= 86400) s = 86399;
    out.hour = s / 3600;
    out.minute = (s / 60) % 60;
    out.second = s % 60;
    out.weekday = weekdayFromDays(days);
    return out;
}

Date Calendar::date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                    double second, WallTime skipped, WallTime repeated) const {
    // Normalise the month first so that daysFromCivil sees 1…12.
    std::int64_t m0 = month - 1;
    // Rounds down: month 0 has m0 = -1, carries -1 and ends at m0 = 11, December of the year
    // before.
    std::int64_t yearCarry = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    m0 -= yearCarry * 12;
    const std::int64_t days = daysFromCivil(year + yearCarry, m0 + 1, 1) + (day - 1);
    const double local = static_cast<double>(days) * 86400.0 + static_cast<double>(hour) * 3600.0 +
                         static_cast<double>(minute) * 60.0 + second;
    return zone_.dateFromLocal(local, skipped, repeated);
}

// Where a transition skips midnight, the former offset lands on the transition itself, the day's
// first moment; where midnight repeats, it picks the first one.
Date Calendar::startOfDay(Date d) const {
    DateComponents c = components(d);
    return date(c.year, c.month, c.day, 0, 0, 0, WallTime::former, WallTime::former);
}

// Moves the calendar day instead of adding 86400 s, so the time of day survives days of 23 or 25
// hours. 31 January plus one becomes day 32, which date() rolls to 1 February.
Date Calendar::addingDays(Date d, std::int64_t days) const {
    DateComponents c = components(d);
    return date(c.year, c.month, c.day + days, c.hour, c.minute, c.second + c.fraction);
}

std::int64_t Calendar::localDayNumber(Date d) const {
    const double local = secondsSince1970(d) + zone_.offsetSeconds(d);
    return static_cast<std::int64_t>(std::floor(local / 86400.0));
}

}  // namespace orvane
