/*
 * Checks the texts a report shows for durations, workdays, weeks, hours and counts, in English,
 * German and French. The tables put the values on both sides of each limit, where a figure changes
 * its unit, its decimals or disappears. Expected texts are compared character by character,
 * including the thin and narrow spaces the locale data puts in, so they are written as escapes.
 * Times are passed in with their zone, which keeps the results independent of the clock and the
 * machine's settings.
 */
#include "core/report/report_formats.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// Builds a moment from a UTC calendar date: days since 1970 times 86,400, plus the hours and
// minutes.
Date utc(std::int64_t y, int mo, int d, int h = 0, int mi = 0) {
    return dateFromSeconds(static_cast<double>(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0);
}

struct TextCase {
    double seconds;
    const char* locale;
    const char* out;
};

// Seconds are cut and not rounded: 7199 is 1h 59m and 3659 is 1h, with the zero minutes left out.
// Anything under a minute shows 1m, and so do negative values and NaN. Hours do not roll over into
// days, so 360,000 s is 100h.
TEST(DurationText, HoursAndMinutesCutNeverUnderAMinute) {
    // Locales interleaved: each change of locale replaces the cached formatter.
    const TextCase cases[] = {
        {9000, "en_US", "2h 30m"},
        {2700, "en_US", "45m"},
        {20, "en_US", "1m"},
        {0, "en_US", "1m"},
        {-5, "en_US", "1m"},
        {NAN, "en_US", "1m"},
        {3600, "en_US", "1h"},
        {3659, "en_US", "1h"},
        {7199, "en_US", "1h 59m"},
        {360000, "en_US", "100h"},
        {9000, "de_DE", "2 Std., 30 Min."},
        {2700, "de_DE", "45 Min."},
        {9000, "fr_FR", "2h 30min"},
        {9000, "en_US", "2h 30m"},
        {20, "fr_FR", "1min"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ShippedView::durationText(c.seconds, c.locale), c.out) << c.seconds << " " << c.locale;
}

// From 3600 s on, the duration is rounded to whole hours: 5 h 29 min gives 5h and 5 h 30 min gives
// 6h. Below that the minutes are cut, so 3599 s gives 59m and does not jump to 60m or 1h.
TEST(FormatRoundedDuration, WholeHoursFromAnHourElseMinutes) {
    const TextCase cases[] = {
        {20, "en_US", "1m"},
        {3599, "en_US", "59m"},
        {3600, "en_US", "1h"},
        {5 * 3600 + 29 * 60, "en_US", "5h"},
        {5 * 3600 + 30 * 60, "en_US", "6h"},
        {21600, "de_DE", "6 Std."},
        {21600, "fr_FR", "6h"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(formatRoundedDuration(c.seconds, c.locale), c.out) << c.seconds;
}

// A workday is 28,800 s, and below two of them, 57,600 s, there is no text. Small figures get at
// most one decimal, and from ten on none: 10.4 shows as 10. The 9.96 case sits just below that
// limit and must show 10, not 10.0.
TEST(FormatWorkdays, EightHourDaysFromTwoOn) {
    struct Case {
        double seconds;
        const char* locale;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {57599, "en_US", std::nullopt},
        {57600, "en_US", "2"},
        {9.96 * 28800, "en_US", "10"},
        {10.4 * 28800, "en_US", "10"},
        {2.25 * 28800, "en_US", "2.2"},  // half to even
        {2.25 * 28800, "de_DE", "2,2"},
        {2.5 * 28800, "fr_FR", "2,5"},
        {12345 * 28800.0, "en_US", "12345"},  // not grouped
        {NAN, "en_US", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWorkdays(c.seconds, c.locale), c.out) << c.seconds;
}

// The figure is agent time divided by wall-clock time. The wall clock has to exceed 600 s, so
// 6000/600 gives nothing despite a ratio of 10, and the ratio has to reach 1.2: 1.19 is refused
// and 1.2 shown. The decimal stays even when it is zero, as in 3.0, unlike in the workdays. A wall
// clock of 0 gives no text.
TEST(FormatParallelMultiplier, OneDecimalOnlyPastTenMinutesAndOnePointTwo) {
    struct Case {
        double agent, wall;
        const char* locale;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {6000, 600, "en_US", std::nullopt},
        {1190, 1000, "en_US", std::nullopt},
        {1200, 1000, "en_US", "1.2"},
        {3000, 1000, "en_US", "3.0"},
        {2500, 1000, "de_DE", "2,5"},
        {100, 0, "en_US", std::nullopt},
    };
    for (const Case& c : cases) {
        ShippedReport report;
        report.agentSeconds = c.agent;
        report.wallClockSeconds = c.wall;
        EXPECT_EQ(formatParallelMultiplier(report, c.locale), c.out) << c.agent << "/" << c.wall;
    }
}

TEST(FormatWeekLabel, FixedTextsForThisAndLastWeekElseTheRange) {
    // A Wednesday, in the week that starts on Monday, June 2. Two weeks back is therefore May 19
    // to 25, and four weeks back May 5 to 11.
    const Date now = utc(2025, 6, 4, 12);
    const TimeZone zone = TimeZone::utc();
    EXPECT_EQ(formatWeekLabel(0, now, zone, AppLanguage::en), "This week");
    EXPECT_EQ(formatWeekLabel(-1, now, zone, AppLanguage::de), "Letzte Woche");
    EXPECT_EQ(formatWeekLabel(0, now, zone, AppLanguage::fr), "Cette semaine");
    EXPECT_EQ(formatWeekLabel(-2, now, zone, AppLanguage::en), "May 19\u2009\u2013\u200925");
    EXPECT_EQ(formatWeekLabel(-4, now, zone, AppLanguage::fr), "5\u201311 mai");
}

TEST(FormatWeekRange, MondayToSundayInTheLocale) {
    struct Case {
        Date start;
        TimeZone zone;
        const char* locale;
        const char* out;
    };
    // The Berlin starts are local midnights: 22:00 UTC on October 19 while the offset is +2, and
    // 23:00 UTC on October 26 once it is +1.
    const TimeZone berlin = *TimeZone::fromIdentifier("Europe/Berlin");
    // The month is named once when the week stays inside it and twice when it crosses into the
    // next, as from March 31 to April 6.
    const Case cases[] = {
        {utc(2025, 3, 3), TimeZone::utc(), "en_US", "Mar 3\u2009\u2013\u20099"},
        {utc(2025, 3, 31), TimeZone::utc(), "en_US", "Mar 31\u2009\u2013\u2009Apr 6"},
        {utc(2025, 3, 3), TimeZone::utc(), "de_DE", "3.\u20139. M\u00e4rz"},
        {utc(2025, 3, 31), TimeZone::utc(), "fr_FR", "31 mars\u2009\u2013\u20096 avr."},
        // The week of the autumn change is an hour longer: it still ends on Sunday.
        {utc(2025, 10, 19, 22), berlin, "en_US", "Oct 20\u2009\u2013\u200926"},
        {utc(2025, 10, 26, 23), berlin, "en_US", "Oct 27\u2009\u2013\u2009Nov 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWeekRange(c.start, c.zone, c.locale), c.out) << c.out;
}

// The minutes are dropped, so half past midnight reads as 12 AM. Both weekday and hour come from
// the given zone: 23:30 UTC is 00:30 in Berlin, at +1 in March.
TEST(FormatWeekdayHour, FullWeekdayAndTheLocalesHour) {
    const double t = secondsSince1970(utc(2025, 3, 5, 15));
    EXPECT_EQ(formatWeekdayHour(t, TimeZone::utc(), "en_US"), "Wednesday, 3\u202fPM");
    EXPECT_EQ(formatWeekdayHour(t, TimeZone::utc(), "de_DE"), "Mittwoch, 15 Uhr");
    EXPECT_EQ(formatWeekdayHour(t, TimeZone::utc(), "fr_FR"), "mercredi 15 h");
    // 23:30 UTC is already Thursday in Berlin.
    EXPECT_EQ(formatWeekdayHour(t + 8.5 * 3600, *TimeZone::fromIdentifier("Europe/Berlin"), "en_US"),
              "Thursday, 12\u202fAM");
}

// Day 0 is Monday, and the index wraps in both directions: 7 is Monday again and -1 is Sunday. The
// remainder of a negative number is negative in C++, so -1 % 7 alone would not be a usable index.
TEST(WeekdaySymbol, MondayFirstInTheLocale) {
    struct Case {
        std::int64_t day;
        WeekdaySymbols symbols;
        const char* locale;
        const char* out;
    };
    const Case cases[] = {
        {0, WeekdaySymbols::full, "en_US", "Monday"},
        {5, WeekdaySymbols::full, "en_US", "Saturday"},
        {6, WeekdaySymbols::full, "en_US", "Sunday"},
        {7, WeekdaySymbols::full, "en_US", "Monday"},
        {-1, WeekdaySymbols::full, "en_US", "Sunday"},
        {0, WeekdaySymbols::veryShort, "en_US", "M"},
        {0, WeekdaySymbols::veryShort, "fr_FR", "L"},
        {6, WeekdaySymbols::veryShort, "de_DE", "S"},
        {0, WeekdaySymbols::full, "de_DE", "Montag"},
        {6, WeekdaySymbols::full, "fr_FR", "dimanche"},
    };
    for (const Case& c : cases) EXPECT_EQ(weekdaySymbol(c.day, c.symbols, c.locale), c.out) << c.day << " " << c.locale;
    EXPECT_EQ(weekdayName(2, "de_DE"), "Mittwoch");
}

TEST(FormatInteger, GroupedInTheLocale) {
    EXPECT_EQ(formatInteger(1234567, "en_US"), "1,234,567");
    EXPECT_EQ(formatInteger(1234567, "de_DE"), "1.234.567");
    EXPECT_EQ(formatInteger(1234567, "fr_FR"), "1\u202f234\u202f567");
    EXPECT_EQ(formatInteger(999, "en_US"), "999");
}

// The two kinds with 10 s keep the order of their keys, so equal figures do not change places from
// one report to the next.
TEST(SortedBySeconds, MostFirstTiesInKeyOrder) {
    const std::map<std::string, double> byKind = {{"claude", 10}, {"codex", 30}, {"gemini", 10}};
    const std::vector<std::pair<std::string, double>> expected = {{"codex", 30}, {"claude", 10}, {"gemini", 10}};
    EXPECT_EQ(sortedBySeconds(byKind), expected);
}

}  // namespace
}  // namespace orvane
