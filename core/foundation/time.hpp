// Moments, time zones and the Gregorian calendar. A Date is seconds since
// 1970-01-01 UTC as a double; zones wrap ICU. Nothing here reads the process's
// clock or TZ except TimeZone::current() and now(), which only the application
// calls: core code takes the moment and the zone as arguments.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

[[nodiscard]] constexpr Date dateFromSeconds(double seconds) {
    return Date(std::chrono::duration<double>(seconds));
}
[[nodiscard]] constexpr double secondsSince1970(Date d) { return d.time_since_epoch().count(); }

// Foundation's reference date (2001-01-01 UTC), used only at JSON boundaries
// of files that store dates that way.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;
[[nodiscard]] constexpr double secondsSince2001(Date d) { return secondsSince1970(d) - kSecondsFrom1970To2001; }
[[nodiscard]] constexpr Date dateFromSecondsSince2001(double s) { return dateFromSeconds(s + kSecondsFrom1970To2001); }

[[nodiscard]] Date now();

// Days since 1970-01-01 of a proleptic Gregorian date (negative before it);
// a day past the month's end rolls into the next month.
[[nodiscard]] constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

[[nodiscard]] constexpr int daysInMonth(std::int64_t year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

struct CivilDate {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const CivilDate&) const = default;
};
[[nodiscard]] CivilDate civilFromDays(std::int64_t days);
// The weekday (1 = Sunday … 7 = Saturday) of a day as daysFromCivil counts
// days; 1970-01-01 was a Thursday.
[[nodiscard]] constexpr int weekdayFromDays(std::int64_t days) {
    return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

// How a wall-clock time that a transition skips or repeats is read: with the
// offset in force before the transition (former) or after it (latter). A
// skipped 02:30 read as former lands at 03:30; a repeated 02:30 read as
// former is its first occurrence.
enum class WallTime { former, latter };

class TimeZone {
public:
    // An IANA identifier ("Europe/Berlin", "UTC", "Etc/GMT-2"); nothing when
    // ICU does not know it.
    [[nodiscard]] static std::optional<TimeZone> fromIdentifier(std::string_view id);
    // A time-zone database name only, matched exactly: neither a custom offset
    // ("GMT+2") nor one of ICU's old three-letter ids ("BST" is Dhaka there).
    [[nodiscard]] static std::optional<TimeZone> fromDatabaseIdentifier(std::string_view id);
    // A common upper-case abbreviation ("PST", "CET", "BST") as the zone it
    // usually names; nothing for an unknown one.
    [[nodiscard]] static std::optional<TimeZone> fromAbbreviation(std::string_view abbreviation);
    [[nodiscard]] static TimeZone utc();
    [[nodiscard]] static TimeZone fixedOffset(int secondsEastOfUtc);
    // The host's zone (TZ, else /etc/localtime).
    [[nodiscard]] static TimeZone current();

    [[nodiscard]] const std::string& identifier() const;
    // Offset from UTC in seconds at that moment, daylight saving included.
    [[nodiscard]] int offsetSeconds(Date at) const;
    [[nodiscard]] bool isDaylightSavingTime(Date at) const;
    // The moment whose wall-clock time here is `localSeconds` (seconds since
    // 1970 as if the wall clock were UTC).
    [[nodiscard]] Date dateFromLocal(double localSeconds, WallTime skipped = WallTime::former,
                                     WallTime repeated = WallTime::former) const;
    // The first offset change strictly after `after`, if the zone has one.
    [[nodiscard]] std::optional<Date> nextTransition(Date after) const;

    bool operator==(const TimeZone& other) const { return identifier() == other.identifier(); }

    struct Impl;

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

struct DateComponents {
    std::int64_t year = 1970;
    int month = 1;    // 1…12
    int day = 1;      // 1…31
    int hour = 0;     // 0…23
    int minute = 0;   // 0…59
    int second = 0;   // 0…59
    double fraction = 0;  // of the second, 0 ≤ f < 1
    int weekday = 5;  // 1 = Sunday … 7 = Saturday
    bool operator==(const DateComponents&) const = default;
};

// The Gregorian calendar in one time zone.
class Calendar {
public:
    explicit Calendar(TimeZone zone, int firstWeekday = 1) : zone_(std::move(zone)), firstWeekday_(firstWeekday) {}

    [[nodiscard]] const TimeZone& timeZone() const { return zone_; }
    // 1 = Sunday, 2 = Monday.
    [[nodiscard]] int firstWeekday() const { return firstWeekday_; }

    [[nodiscard]] DateComponents components(Date d) const;
    // Fields out of range roll over (month 13 is January of the next year,
    // minute 90 is 01:30).
    [[nodiscard]] Date date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour = 0,
                            std::int64_t minute = 0, double second = 0, WallTime skipped = WallTime::former,
                            WallTime repeated = WallTime::former) const;
    // The first moment of the day that holds `d`.
    [[nodiscard]] Date startOfDay(Date d) const;
    // The same wall-clock time `days` days later (or earlier).
    [[nodiscard]] Date addingDays(Date d, std::int64_t days) const;
    // Days since 1970-01-01 of the local date of `d`.
    [[nodiscard]] std::int64_t localDayNumber(Date d) const;

private:
    TimeZone zone_;
    int firstWeekday_;
};

}  // namespace orvane
