/*
 * Checks the texts made for durations, clock times, lists, amounts of money and elapsed time in
 * several languages. Times are measured from one fixed instant, and the time zone is passed in, so
 * the results do not depend on when the tests run.
 */
#include "core/l10n/locale_formats.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using L = AppLanguage;

// 15:07:00 UTC on 10 June 2025, which is 54420 seconds into that day.
const Date kNow = dateFromSeconds(static_cast<double>(daysFromCivil(2025, 6, 10)) * 86400 + 15 * 3600 + 7 * 60);  // Tue
// Negative seconds give a moment before kNow, which is how the "ago" cases are made.
Date later(double seconds) { return kNow + std::chrono::duration<double>(seconds); }

TEST(LocaleFormats, RemainingTime) {
    struct Case {
        L language;
        double seconds;
        const char* out;
    };
    // At most two units show and a zero unit is left out: 7200 seconds is "2h", not "2h 0m". Less
    // than a minute still reads "1m", and days start at exactly 86400 seconds.
    const Case cases[] = {
        {L::en, 30, "1m"},           {L::en, 3 * 3600 + 5 * 60, "3h 5m"}, {L::en, 23 * 3600 + 59 * 60, "23h 59m"},
        {L::en, 86'400, "1d"},       {L::en, 2 * 86'400 + 7200, "2d 2h"}, {L::en, 7200, "2h"},
        {L::de, 3 * 3600 + 5 * 60, "3 Std., 5 Min."},
    };
    for (const auto& c : cases) EXPECT_EQ(remainingTime(c.language, c.seconds), std::string(c.out)) << c.seconds;
}

TEST(LocaleFormats, ClockTimeInTheLanguagesHabit) {
    const TimeZone utc = TimeZone::utc();
    // The gap before PM is U+202F, a narrow no-break space; an ordinary space would not compare
    // equal.
    EXPECT_EQ(clockTime(L::en, kNow, utc, false), "3:07\u202FPM");
    EXPECT_EQ(clockTime(L::en, kNow, utc, true), "Tue 3:07\u202FPM");
    EXPECT_EQ(clockTime(L::de, kNow, utc, false), "15:07");
    EXPECT_EQ(clockTime(L::de, kNow, utc, true), "Di., 15:07");
    // Berlin is two hours ahead of UTC in June, so 15:07 becomes 17:07.
    EXPECT_EQ(clockTime(L::en, kNow, *TimeZone::fromIdentifier("Europe/Berlin"), false), "5:07\u202FPM");
}

TEST(LocaleFormats, ListsAmountsAndTimeAgo) {
    EXPECT_EQ(listText(L::en, {"Claude Code", "Codex"}), std::string("Claude Code and Codex"));
    EXPECT_EQ(listText(L::fr, {"Claude Code", "Codex"}), std::string("Claude Code et Codex"));
    EXPECT_EQ(listText(L::en, {"Codex"}), std::string("Codex"));

    struct Money {
        L language;
        double amount;
        std::optional<std::string> code;
        std::optional<std::string> out;
    };
    // Whole amounts lose their decimals, others get two: 1234.567 is rounded to 1,234.57. The code
    // may be in lower case, and without one the amount is shown in dollars. A code that is not
    // three letters gives no text at all.
    const Money money[] = {
        {L::en, 12.5, "USD", "$12.50"},   {L::en, 50, "USD", "$50"},         {L::en, 1234.567, "usd", "$1,234.57"},
        {L::de, 12.5, "EUR", "12,50\u00A0€"}, {L::en, 3, std::nullopt, "$3"}, {L::en, 3, "US", std::nullopt},
        {L::en, 3, "U$D", std::nullopt},
    };
    for (const auto& m : money) EXPECT_EQ(currencyText(m.language, m.amount, m.code), m.out) << m.amount;

    struct Ago {
        double seconds;
        const char* out;
    };
    // Units are cut, not rounded: 151 seconds is 2.52 minutes and reads 2, where rounding would
    // give 3.
    for (const Ago& a : {Ago{-151, "2 min. ago"}, Ago{-30, "30 sec. ago"}, Ago{-7200, "2 hr. ago"},
                         Ago{-3 * 86'400, "3 days ago"}, Ago{600, "in 10 min."}}) {
        EXPECT_EQ(timeAgo(L::en, later(a.seconds), kNow), std::string(a.out)) << a.seconds;
    }
    struct Full {
        L language;
        double seconds;
        const char* out;
    };
    // The largest unit that fits is used alone, so 10859 seconds reads as 3 hours. Zero counts as
    // past, not as "in 0 seconds".
    for (const Full& f : {Full{L::en, -300, "5 minutes ago"}, Full{L::en, -59, "59 seconds ago"},
                          Full{L::en, -86'400, "1 day ago"}, Full{L::de, -300, "vor 5 Minuten"},
                          Full{L::en, -3 * 3'600 - 59, "3 hours ago"}, Full{L::en, 0, "0 seconds ago"}}) {
        EXPECT_EQ(timeAgoFull(f.language, later(f.seconds), kNow), std::string(f.out)) << f.seconds;
    }
}

TEST(LocaleFormats, CapitalizedWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The rest of each word is lowered, so "MAX" gives "Max". A space starts a new word, an
    // underscore does not.
    for (const Case& c : {Case{"max", "Max"}, Case{"MAX", "Max"}, Case{"team plan", "Team Plan"}, Case{"", ""},
                          Case{"pro_plus", "Pro_plus"}}) {
        EXPECT_EQ(capitalizedWords(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace orvane
