/*
 * Checks the conversions between calendar dates, day numbers and instants, the lookup of time
 * zones, and a Calendar that joins the two. Day numbers and seconds both count from 1970-01-01 UTC
 * and may be negative. The hard cases are the hours skipped or repeated when Berlin changes its
 * clocks, and times before the epoch.
 */
#include "core/foundation/time.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Time, DaysFromCivilAndBack) {
    struct Case { std::int64_t y, m, d, days; };
    const Case cases[] = {
        {1970, 1, 1, 0}, {1969, 12, 31, -1}, {2000, 3, 1, 11017}, {2024, 2, 29, 19782}, {1600, 1, 1, -135140},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daysFromCivil(c.y, c.m, c.d), c.days);
        EXPECT_EQ(civilFromDays(c.days), (CivilDate{c.y, int(c.m), int(c.d)}));
    }
    // The day is not validated but counted on from the month's start, so 29 February 2023 is 1
    // March.
    EXPECT_EQ(daysFromCivil(2023, 2, 29), daysFromCivil(2023, 3, 1));
}

TEST(Time, WeekdaysOnBothSidesOfTheEpoch) {
    EXPECT_EQ(weekdayFromDays(0), 5);                           // Thursday
    EXPECT_EQ(weekdayFromDays(-4), 1);                          // Sunday 1969-12-28
    // Weekdays run from 1 for Sunday to 7 for Saturday. Below the epoch a plain remainder turns
    // negative, as (-5 + 4) % 7 is -1 in C++, and has to be brought back to 6 before the 1 is
    // added.
    EXPECT_EQ(weekdayFromDays(-5), 7);                          // Saturday
    EXPECT_EQ(weekdayFromDays(daysFromCivil(1600, 1, 1)), 7);   // Saturday
    EXPECT_EQ(weekdayFromDays(daysFromCivil(2024, 2, 29)), 5);  // Thursday
}

TEST(Time, ZonesByIdentifier) {
    EXPECT_TRUE(TimeZone::fromIdentifier("Europe/Berlin"));
    EXPECT_FALSE(TimeZone::fromIdentifier("Mars/Olympus"));
    EXPECT_FALSE(TimeZone::fromIdentifier(""));
    auto berlin = *TimeZone::fromIdentifier("Europe/Berlin");
    EXPECT_EQ(berlin.offsetSeconds(dateFromSeconds(1735689600)), 3600);  // 2025-01-01
    EXPECT_EQ(berlin.offsetSeconds(dateFromSeconds(1751328000)), 7200);  // 2025-07-01
    EXPECT_TRUE(berlin.isDaylightSavingTime(dateFromSeconds(1751328000)));
    EXPECT_EQ(TimeZone::fixedOffset(-18000).offsetSeconds(dateFromSeconds(0)), -18000);
}

TEST(Time, DatabaseIdentifiersAndAbbreviations) {
    struct Case { const char* id; std::optional<std::string> zone; };
    // Names must match exactly, case included. BST and PST are refused here and found only through
    // fromAbbreviation, which in turn is case-sensitive as well.
    const Case ids[] = {
        {"Europe/Berlin", "Europe/Berlin"}, {"UTC", "UTC"}, {"Etc/GMT-2", "Etc/GMT-2"}, {"EST", "EST"},
        {"BST", std::nullopt}, {"PST", std::nullopt}, {"GMT+2", std::nullopt}, {"europe/berlin", std::nullopt},
        {"Mars/Olympus", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : ids) {
        auto z = TimeZone::fromDatabaseIdentifier(c.id);
        EXPECT_EQ(z ? std::optional<std::string>(z->identifier()) : std::nullopt, c.zone) << c.id;
    }
    const Case abbreviations[] = {
        {"BST", "Europe/London"}, {"PST", "America/Los_Angeles"}, {"CEST", "Europe/Paris"},
        {"pst", std::nullopt}, {"XYZ", std::nullopt},
    };
    for (const auto& c : abbreviations) {
        auto z = TimeZone::fromAbbreviation(c.id);
        EXPECT_EQ(z ? std::optional<std::string>(z->identifier()) : std::nullopt, c.zone) << c.id;
    }
}

TEST(Time, CalendarAcrossBerlinTransitions) {
    Calendar cal(*TimeZone::fromIdentifier("Europe/Berlin"));
    // 2025-03-30 02:30 does not exist: read forward to 03:30 CEST (01:30 UTC).
    EXPECT_EQ(secondsSince1970(cal.date(2025, 3, 30, 2, 30)), 1743298200.0);
    // The first WallTime argument is for skipped times. The default reads 02:30 with the offset
    // before the change, +1, which is 01:30 UTC; latter uses the one after it, +2, which is 00:30
    // UTC, an hour earlier.
    EXPECT_EQ(secondsSince1970(cal.date(2025, 3, 30, 2, 30, 0, WallTime::latter)), 1743294600.0);
    // 2025-10-26 02:30 happens twice: first at CEST (00:30 UTC), then CET.
    EXPECT_EQ(secondsSince1970(cal.date(2025, 10, 26, 2, 30)), 1761438600.0);
    // The second WallTime argument is for repeated times, and latter picks the later of the two,
    // 3600 seconds on.
    EXPECT_EQ(secondsSince1970(cal.date(2025, 10, 26, 2, 30, 0, WallTime::former, WallTime::latter)), 1761442200.0);

    auto c = cal.components(dateFromSeconds(1761442200.0));
    EXPECT_EQ(c.hour, 2);
    EXPECT_EQ(c.minute, 30);
    EXPECT_EQ(c.weekday, 1);  // Sunday
    // The day of the change is 25 hours long.
    Date start = cal.startOfDay(dateFromSeconds(1761442200.0));
    // Moves by calendar day and lands on the next local midnight; adding 24 hours would stop at
    // 23:00 of the same day.
    Date next = cal.addingDays(start, 1);
    EXPECT_EQ(secondsSince1970(next) - secondsSince1970(start), 25 * 3600.0);
    // Months outside 1 to 12 carry into the year: month 13 is the next January, and month 0 the
    // December before.
    EXPECT_EQ(secondsSince1970(cal.date(2025, 13, 1)), secondsSince1970(cal.date(2026, 1, 1)));
    EXPECT_EQ(secondsSince1970(cal.date(2025, 0, 1)), secondsSince1970(cal.date(2024, 12, 1)));
    EXPECT_EQ(cal.localDayNumber(dateFromSeconds(1761433200.0)), daysFromCivil(2025, 10, 26));  // 00:00 local
}

TEST(Time, ComponentsBeforeEpoch) {
    Calendar utc(TimeZone::utc());
    // Rounds down to -2 whole seconds and keeps a fraction of 0.5, so the time is 23:59:58.5.
    // Rounding toward zero would give second 59 and a negative fraction.
    auto c = utc.components(dateFromSeconds(-1.5));
    EXPECT_EQ(c.year, 1969);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.second, 58);
    EXPECT_DOUBLE_EQ(c.fraction, 0.5);
    EXPECT_EQ(c.weekday, 4);  // Wednesday
}

}  // namespace
}  // namespace orvane
