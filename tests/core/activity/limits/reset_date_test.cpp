#include "core/activity/limits/reset_date.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/activity/limits/dates.hpp"

namespace orvane::RateLimitSignals {
namespace {

using testing::berlin;
using testing::inBerlin;
using testing::later;
using testing::seconds;

const Calendar& berlinCalendar() {
    static const Calendar cal(berlin());
    return cal;
}
Date local(const TimeZone& zone, int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return Calendar(zone).date(y, mo, d, h, mi, s);
}

std::optional<Date> read(std::string_view text, Date now) {
    return resetDate(text, now, berlinCalendar(), berlin());
}

// 2025-06-11 is a Wednesday.
const Date kNow = inBerlin(2025, 6, 11, 10, 0);

TEST(ResetDate, ClockTimes) {
    struct Case { const char* text; Date now; std::optional<Date> out; };
    const Case cases[] = {
        {"You've hit your usage limit · resets 3pm (Europe/Berlin)", inBerlin(2025, 6, 11, 16), inBerlin(2025, 6, 12, 15)},
        {"You've hit your usage limit · resets 3pm (Europe/Berlin)", kNow, inBerlin(2025, 6, 11, 15)},
        {"resets 3pm", inBerlin(2025, 6, 11, 15), inBerlin(2025, 6, 12, 15)},  // strictly after now
        {"Try again at 5:30 PM", kNow, inBerlin(2025, 6, 11, 17, 30)},
        {"until 12am", kNow, inBerlin(2025, 6, 12, 0)},
        {"back at 12pm", kNow, inBerlin(2025, 6, 11, 12)},
        {"resets at 7 a.m.", kNow, inBerlin(2025, 6, 12, 7)},
        {"reset at 5 amazing", kNow, inBerlin(2025, 6, 12, 5)},
        {"resets 18:45", kNow, inBerlin(2025, 6, 11, 18, 45)},
        {"resets 13pm", kNow, std::nullopt},
        {"resets 15", kNow, std::nullopt},
        {"resets at 7 a.m", kNow, std::nullopt},
        {"resets 24:00", kNow, std::nullopt},
        {"resets 9:75", kNow, std::nullopt},
        {"3pm resets", kNow, std::nullopt},                                  // no anchor before the time
        {"the limit resets at some point after 3pm", kNow, std::nullopt},  // anchor too far away
        {"resets 3pm (PST)", kNow, local(*TimeZone::fromIdentifier("America/Los_Angeles"), 2025, 6, 11, 15)},
        {"resets 3pm (Mars/Olympus)", kNow, inBerlin(2025, 6, 11, 15)},
        {"resets 3pm (UTC)", kNow, local(TimeZone::utc(), 2025, 6, 11, 15)},
        {"resets 3pm UTC", kNow, local(TimeZone::utc(), 2025, 6, 11, 15)},
        {"", kNow, std::nullopt},
        {"½ hour", kNow, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(read(c.text, c.now)), seconds(c.out)) << c.text;
}

TEST(ResetDate, ClockTimesAcrossBerlinTransitions) {
    struct Case { const char* name; const char* text; Date now; Date out; };
    const Case cases[] = {
        // 2025-03-30 02:00–03:00 does not exist: the first moment after the gap.
        {"gap", "resets 2:30am", inBerlin(2025, 3, 29, 12), dateFromSeconds(1743296400)},  // 01:00 UTC
        {"after the gap", "resets 3:30am", inBerlin(2025, 3, 29, 12), dateFromSeconds(1743298200)},
        // 2025-10-26 02:00–03:00 happens twice: the first occurrence.
        {"repeated", "resets 2:30am", inBerlin(2025, 10, 25, 12), dateFromSeconds(1761438600)},  // 00:30 UTC
        {"between the two", "resets 2:30am", dateFromSeconds(1761439500), inBerlin(2025, 10, 27, 2, 30)},
        {"after the change", "resets 9am", inBerlin(2025, 10, 25, 12), dateFromSeconds(1761465600)},  // 08:00 UTC
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(read(c.text, c.now)), seconds(c.out)) << c.name;
}

TEST(ResetDate, WeekdayBeforeAClockTime) {
    const Date monday8 = inBerlin(2025, 6, 9, 8);
    struct Case { const char* text; Date now; Date out; };
    const Case cases[] = {
        {"You've hit your weekly limit · resets Mon 9am", kNow, inBerlin(2025, 6, 16, 9)},
        {"resets Mon 9am", monday8, inBerlin(2025, 6, 9, 9)},
        {"resets Mon 9am", inBerlin(2025, 6, 9, 9), inBerlin(2025, 6, 16, 9)},
        {"resets wednesday 9am", kNow, inBerlin(2025, 6, 18, 9)},
        {"resets WED 11am", kNow, inBerlin(2025, 6, 11, 11)},
        {"resets Friday, at 17:00", kNow, inBerlin(2025, 6, 13, 17)},
        {"resets Sun 12am", kNow, inBerlin(2025, 6, 15, 0)},
        {"resets Moon 9am", kNow, inBerlin(2025, 6, 12, 9)},  // no weekday
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(read(c.text, c.now)), seconds(c.out)) << c.text;
}

TEST(ResetDate, RelativeDurations) {
    struct Case { const char* text; std::optional<double> seconds; };
    const Case cases[] = {
        {"try again in 2 hours 30 minutes", 9000},
        {"retry after 1.5h", 5400},
        {"wait 30s and 10m", 630},
        {"Resets in 4 days", 345600},
        {"back in 1 hr, 5 mins.", 3900},
        {"Please wait a moment; try again in 30 seconds.", 30},
        {"wait, wait 45 sec", 45},
        {"in 2 hours", std::nullopt},
        {"again in 31 days", std::nullopt},
        {"again in 0 minutes", std::nullopt},
        {"retry in 5 fortnights", std::nullopt},
        {"retry in soon", std::nullopt},
    };
    for (const auto& c : cases) {
        auto expected = c.seconds ? std::optional<Date>(later(kNow, *c.seconds)) : std::nullopt;
        EXPECT_EQ(seconds(relativeDate(c.text, kNow)), seconds(expected)) << c.text;
    }
    EXPECT_EQ(unitSeconds("hrs"), 3600);
    EXPECT_FALSE(unitSeconds(""));
    EXPECT_FALSE(unitSeconds("Hours"));
}

TEST(ResetDate, EpochNumbers) {
    const double now = 1'750'000'000;
    const Date at = dateFromSeconds(now);
    struct Case { std::string text; std::optional<double> out; };
    const Case cases[] = {
        {"limit|1750003600", 1750003600},
        {"reset 1750003600123 ms", 1750003600.123},
        {"t=-1750003600", std::nullopt},
        {"v1.1750003600", std::nullopt},
        {"at:1750003600", std::nullopt},
        {"175000360", std::nullopt},          // 9 digits
        {"17500036001", std::nullopt},        // 11 digits
        {"175000360012", std::nullopt},       // 12 digits
        {"1700000000", std::nullopt},         // more than 365 days away
        {"1718464000", 1718464000},           // 365 days before now, exactly
        {"½1750003600", 1750003600},          // ½ is passed over, not read
        {"9999999999 then 1750003600", 1750003600},
    };
    for (const auto& c : cases) {
        auto expected = c.out ? std::optional<Date>(dateFromSeconds(*c.out)) : std::nullopt;
        EXPECT_EQ(seconds(epochDate(c.text, at)), seconds(expected)) << c.text;
    }
}

TEST(ResetDate, IsoTimestamps) {
    const TimeZone tokyo = *TimeZone::fromIdentifier("Asia/Tokyo");
    struct Case { const char* text; std::optional<Date> out; };
    const Case cases[] = {
        {"resets 2025-01-15T10:00:00Z", local(TimeZone::utc(), 2025, 1, 15, 10)},
        {"2025-01-15T10:00:00.123+02:00", local(TimeZone::utc(), 2025, 1, 15, 8)},
        {"2025-01-15t10:00:00.5z", local(TimeZone::utc(), 2025, 1, 15, 10)},
        {"at 2025-01-15T10:00.", local(tokyo, 2025, 1, 15, 10)},
        {"at 2025-01-15T10:00:30,", local(tokyo, 2025, 1, 15, 10, 0, 30)},
        {"2025-01-15T10:00:00-05:00.", local(TimeZone::utc(), 2025, 1, 15, 15)},
        {"x12025-01-15T10:00:00Z", std::nullopt},
        {"2025-02-30T10:00:00Z", std::nullopt},
        {"2025-01-15 10:00:00Z", std::nullopt},
        {"2025-01-15T25:00:00Z 2025-01-16T01:00:00Z", local(TimeZone::utc(), 2025, 1, 16, 1)},
        {"2025-01-15T", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(isoDate(c.text, tokyo)), seconds(c.out)) << c.text;
}

TEST(ResetDate, MonthDayDates) {
    // Now is 2025-06-11 10:00 in Berlin.
    struct Case { const char* text; std::optional<Date> out; };
    const Case cases[] = {
        {"Jan 5 at 3pm", inBerlin(2026, 1, 5, 15)},
        {"June 12, 9am", inBerlin(2025, 6, 12, 9)},
        {"Jun 11 @ 9:30", inBerlin(2026, 6, 11, 9, 30)},
        {"Jan 5, 2026 10:00", inBerlin(2026, 1, 5, 10)},
        {"jan 5 2024 at 10am", inBerlin(2024, 1, 5, 10)},
        {"marching Jul 4 at 8pm", inBerlin(2025, 7, 4, 20)},
        {"Jan 5 3", std::nullopt},
        {"Jan 32 3pm", std::nullopt},
        {"Feb 30 3pm", std::nullopt},
        {"Ja 5 3pm", std::nullopt},
        {"Septembers 5 3pm", std::nullopt},
        {"Jan 123 3pm", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(monthDayDate(c.text, kNow, berlinCalendar())), seconds(c.out)) << c.text;
}

TEST(ResetDate, ZonesNamedInText) {
    struct Case { const char* text; std::optional<std::string> id; std::optional<int> offset; };
    const Case cases[] = {
        {"resets 3pm (Europe/Berlin)", "Europe/Berlin", std::nullopt},
        {"resets 3pm ( America/New_York )", "America/New_York", std::nullopt},
        {"resets 3pm (PST)", "America/Los_Angeles", std::nullopt},
        {"resets 3pm (bst)", "Europe/London", std::nullopt},  // not ICU's Dhaka
        {"resets 3pm (BST)", "Europe/London", std::nullopt},
        {"(see below) (CET)", "CET", std::nullopt},
        {"(Mars/Olympus)", std::nullopt, std::nullopt},
        {"(Europe/Berlin", std::nullopt, std::nullopt},
        {"(UTC)", "UTC", std::nullopt},
        {"resets 3pm UTC", std::nullopt, 0},
        {"resets 3pm gmt", std::nullopt, 0},
        {"resets 3pm GMT+2", std::nullopt, 7200},
        {"resets 3pm UTC-05:00", std::nullopt, -18000},
        {"resets 3pm UTC+0530", std::nullopt, 19800},
        {"resets 3pm (UTC+2)", std::nullopt, 7200},
        {"resets 3pm UTC+99", std::nullopt, 0},
        {"resets 3pmUTC", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto zone = timeZone(c.text);
        if (c.id) {
            ASSERT_TRUE(zone) << c.text;
            EXPECT_EQ(zone->identifier(), *c.id) << c.text;
        } else if (c.offset) {
            ASSERT_TRUE(zone) << c.text;
            EXPECT_EQ(zone->offsetSeconds(kNow), *c.offset) << c.text;
        } else {
            EXPECT_FALSE(zone) << c.text;
        }
    }
    EXPECT_EQ(seconds(read("resets 3pm GMT+2", kNow)), seconds(local(TimeZone::fixedOffset(7200), 2025, 6, 11, 15)));
}

TEST(ResetDate, ReaderOrderDecides) {
    const Date now = dateFromSeconds(1'750'000'000);
    struct Case { const char* text; Date out; };
    const Case cases[] = {
        {"1750003600 or 2025-06-20T00:00:00Z", local(TimeZone::utc(), 2025, 6, 20, 0)},
        {"Jun 30 at 3pm, 1750003600", dateFromSeconds(1750003600)},
        {"resets at 3pm, Jun 30 at 4pm", inBerlin(2025, 6, 30, 16)},
        {"resets 11pm, try again in 5 minutes", later(now, 300)},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds(read(c.text, now)), seconds(c.out)) << c.text;
}

}  // namespace
}  // namespace orvane::RateLimitSignals
