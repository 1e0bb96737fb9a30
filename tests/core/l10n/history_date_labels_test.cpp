/*
 * Checks the day headings and time labels of the history for a given time zone and language. Both
 * the current time and the zone are passed in, so the results do not depend on the machine's
 * clock.
 */
#include "core/l10n/history_date_labels.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(HistoryDateLabels, DayHeadingsNameTheNearDaysAndDateTheOthers) {
    const TimeZone zone = *TimeZone::fromIdentifier("Europe/Paris");
    const Calendar calendar(zone);
    // Half past midnight makes 23:59 only 31 minutes ago, yet it must read as yesterday: calendar
    // days count, not elapsed hours.
    const Date now = calendar.date(2024, 3, 7, 0, 30);
    struct Case {
        Date day;
        AppLanguage language;
        const char* text;
    };
    // French has a word for two days ago, so the same date that English writes out gets a name
    // there.
    const Case cases[] = {
        {calendar.date(2024, 3, 7), AppLanguage::en, "TODAY"},
        {calendar.date(2024, 3, 6, 23, 59), AppLanguage::en, "YESTERDAY"},
        {calendar.date(2024, 3, 5), AppLanguage::en, "MAR 5, 2024"},
        {calendar.date(2023, 11, 20), AppLanguage::de, "20.11.2023"},
        {calendar.date(2024, 3, 7), AppLanguage::fr, "AUJOURD’HUI"},
        {calendar.date(2024, 3, 5), AppLanguage::fr, "AVANT-HIER"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(historyDayHeading(c.day, now, zone, c.language), c.text) << rawValue(c.language);
}

TEST(HistoryDateLabels, TimeOfDayInTheLanguagesLocale) {
    const TimeZone zone = TimeZone::fixedOffset(3600);
    const Date at = Calendar(zone).date(2024, 3, 5, 15, 4);
    // The space before "PM" is U+202F, a narrow no-break space.
    EXPECT_EQ(historyTimeLabel(at, zone, AppLanguage::en), "3:04\u202FPM");
    EXPECT_EQ(historyTimeLabel(at, zone, AppLanguage::de), "15:04");
}

}  // namespace
}  // namespace orvane
