/*
 * Checks the dates and short texts of the weekly report: where a week starts in a zone, how the
 * change from the previous week is worded, and how large counts are shortened. Each test walks a
 * table of inputs and expected results, with the locale or time zone passed in explicitly, so the
 * settings of the machine don't matter.
 */
#include "core/activity/weekly/week_formats.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Expected instants are computed straight from civil days in UTC, so they don't depend on the zone
// arithmetic under test.
Date utc(std::int64_t y, int mo, int d, int h = 0, int mi = 0) {
    return dateFromSeconds(static_cast<double>(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0);
}

TEST(WeekStart, MondayMidnightOfTheWeekInTheZone) {
    const TimeZone berlin = *TimeZone::fromIdentifier("Europe/Berlin");
    const TimeZone chatham = *TimeZone::fromIdentifier("Pacific/Chatham");
    // On Monday 2021-03-22 Tehran's clocks went from 23:59:59 straight to 01:00.
    const TimeZone tehran = *TimeZone::fromIdentifier("Asia/Tehran");
    struct Case {
        const char* name;
        Date now;
        TimeZone zone;
        std::int64_t offset;
        Date start;
    };
    // Weeks must be stepped in local days, not in blocks of 604800 s. From Monday 10 November in
    // Berlin, which starts at 23:00 UTC, four such blocks back would give 23:00 on 12 October, an
    // hour after the local midnight at 22:00. For Chatham, 12:00 UTC is already 00:45 on Monday,
    // so the week began 45 minutes earlier, at 11:15.
    const Case cases[] = {
        {"midweek", utc(2025, 6, 4, 12), TimeZone::utc(), 0, utc(2025, 6, 2)},
        {"monday midnight itself", utc(2025, 6, 2), TimeZone::utc(), 0, utc(2025, 6, 2)},
        {"sunday night", utc(2025, 6, 8, 23, 59), TimeZone::utc(), 0, utc(2025, 6, 2)},
        {"last week", utc(2025, 6, 4), TimeZone::utc(), -1, utc(2025, 5, 26)},
        {"two weeks back", utc(2025, 6, 4), TimeZone::utc(), -2, utc(2025, 5, 19)},
        {"three weeks back", utc(2025, 6, 4), TimeZone::utc(), -3, utc(2025, 5, 12)},
        {"oldest selectable week", utc(2025, 6, 4), TimeZone::utc(), -4, utc(2025, 5, 5)},
        {"the week before the oldest", utc(2025, 6, 4), TimeZone::utc(), -5, utc(2025, 4, 28)},
        {"four weeks back across the autumn change", utc(2025, 11, 12), berlin, -4, utc(2025, 10, 12, 22)},
        {"five weeks back across new year", utc(2025, 1, 8), berlin, -5, utc(2024, 12, 1, 23)},
        {"skipped midnight: the first moment of monday", utc(2021, 3, 24, 12), tehran, 0, utc(2021, 3, 21, 20, 30)},
        {"the week after a skipped midnight", utc(2021, 3, 31, 12), tehran, -1, utc(2021, 3, 21, 20, 30)},
        {"across new year", utc(2025, 1, 1, 9), TimeZone::utc(), 0, utc(2024, 12, 30)},
        // Sunday 22:30 UTC is already Monday in Berlin (summer time: +2).
        {"zone ahead", utc(2025, 6, 8, 22, 30), berlin, 0, utc(2025, 6, 8, 22)},
        // The week after the spring change starts at +2; the Monday before it at +1.
        {"after the spring change", utc(2025, 4, 1, 12), berlin, 0, utc(2025, 3, 30, 22)},
        {"before the spring change", utc(2025, 4, 1, 12), berlin, -1, utc(2025, 3, 23, 23)},
        {"zone 12:45 ahead", utc(2025, 6, 1, 12), chatham, 0, utc(2025, 6, 1, 11, 15)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secondsSince1970(ShippedService::weekStart(c.offset, c.now, c.zone)), secondsSince1970(c.start))
            << c.name;
    }
}

TEST(FormatWeekDelta, OnlyAChangeOfFivePercentBetweenWeeksAboveZero) {
    struct Case {
        double current;
        std::optional<double> previous;
        std::optional<WeekDelta> out;
    };
    // The change is measured against the previous week: 10 after 12.5 is 2.5 / 12.5 = 20 % down.
    // The text has no sign, the flag carries the direction. Exactly 5 % still counts, and a
    // missing, zero or negative side gives no result.
    const Case cases[] = {
        {10, 9.6, std::nullopt},  // 4.2 %
        {10, 8, WeekDelta{"25%", true}},
        {10, 12.5, WeekDelta{"20%", false}},
        {10.5, 10, WeekDelta{"5%", true}},
        {10, std::nullopt, std::nullopt},
        {10, 0, std::nullopt},
        {0, 8, std::nullopt},
        {-5, 8, std::nullopt},
        {30, 10, WeekDelta{"200%", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatWeekDelta(c.current, c.previous, "en_US"), c.out)
            << c.current << " vs " << c.previous.value_or(-1);
    }
    const auto german = formatWeekDelta(10, 8, "de_DE");
    // Stops the test here if there is no value, since the next line dereferences it. German puts a
    // no-break space before the percent sign.
    ASSERT_TRUE(german);
    EXPECT_EQ(german->percent, "25\u00a0%");
}

TEST(FormatCompactCount, DigitsThenThousandsThenMillions) {
    struct Case {
        std::int64_t count;
        const char* locale;
        const char* out;
    };
    // The unit is chosen before rounding, so 999999 stays in thousands and reads 1000 k instead of
    // 1 M. Thousands have no decimals, millions at most one, and a trailing zero is dropped.
    // Digits are grouped only below 10000: 9,999 but 1234.6 M. French groups with a narrow
    // no-break space.
    const Case cases[] = {
        {0, "en_US", "0"},
        {9999, "en_US", "9,999"},
        {10000, "en_US", "10 k"},
        {123456, "en_US", "123 k"},
        {999999, "en_US", "1000 k"},
        {1234567890, "en_US", "1234.6 M"},
        {12500, "en_US", "12 k"},  // half to even
        {1000000, "en_US", "1 M"},
        {1250000, "en_US", "1.2 M"},  // half to even
        {3460000, "en_US", "3.5 M"},
        {9999, "de_DE", "9.999"},
        {1500000, "de_DE", "1,5 M"},
        {1234567890, "de_DE", "1234,6 M"},
        {9999, "fr_FR", "9\u202f999"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatCompactCount(c.count, c.locale), c.out) << c.count << " " << c.locale;
}

}  // namespace
}  // namespace orvane
