/*
 * Checks which persona ShippedWeek::persona picks for a report, and that the enum's raw strings
 * convert both ways. Each table row builds its report through chained calls on a Week, then
 * compares the one persona chosen, or none. Several rows sit exactly on a limit, so they break if
 * an inclusive comparison becomes a strict one.
 */
#include "core/activity/weekly/shipped_persona.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A report with seconds in the given (day, hour) cells, kept consistent
// across the heat map, the daily totals and the agent time.
struct Week {
    ShippedReport report;
    // Returning a reference allows chaining on a temporary Week; the table copies the result
    // before that temporary dies.
    Week& add(int day, int hour, double seconds) {
        report.heatmap[day][hour] += seconds;
        report.dailySeconds[day] += seconds;
        report.agentSeconds += seconds;
        return *this;
    }
    Week& concurrency(std::int64_t n) {
        report.maxConcurrency = n;
        return *this;
    }
    Week& commits(std::int64_t n) {
        report.git.commits = n;
        return *this;
    }
};

TEST(ShippedPersona, RulesInOrder) {
    // Six days reach into Saturday, but the weekend share is only 120 of 720 s, too little for
    // weekender, so the row does test the count of active days.
    auto noonOn = [](int days) {
        Week w;
        for (int d = 0; d < days; ++d) w.add(d, 12, 120);
        return w;
    };
    struct Case { const char* name; Week week; std::optional<ShippedPersona> want; };
    // The shares are out of 10000 s: hours 23 and 3 hold 2000 + 1500 = 0.35, as do hours 5 and 7,
    // and days 5 and 6 hold 0.4. A commit lets 30 s of agent time count, but commits with no time
    // at all give no persona.
    const Case cases[] = {
        {"nothing", Week{}, std::nullopt},
        {"half a minute", Week{}.add(0, 12, 30), std::nullopt},
        {"half a minute with a commit uses the 30 s", Week{}.add(0, 23, 30).commits(1), ShippedPersona::nightOwl},
        {"commits without agent time", Week{}.commits(3), std::nullopt},
        {"three at once beats a long day", Week{}.add(0, 12, 8 * 3600).concurrency(3), ShippedPersona::conductor},
        {"two at once and exactly six hours", Week{}.add(2, 12, 21600).concurrency(2), ShippedPersona::marathon},
        {"night share exactly 0.35", Week{}.add(0, 23, 2000).add(1, 3, 1500).add(1, 12, 6500), ShippedPersona::nightOwl},
        {"hour 5 is morning too", Week{}.add(0, 5, 2000).add(0, 7, 1500).add(0, 12, 6500), ShippedPersona::earlyBird},
        {"weekend share 0.4", Week{}.add(5, 12, 2000).add(6, 14, 2000).add(0, 12, 6000), ShippedPersona::weekender},
        {"six active days", noonOn(6), ShippedPersona::steady},
        {"five active days", noonOn(5), ShippedPersona::shipper},
    };
    for (const auto& c : cases) EXPECT_EQ(ShippedWeek::persona(c.week.report), c.want) << c.name;
}

TEST(ShippedPersona, RawValues) {
    for (ShippedPersona p : kShippedPersonaAllCases) EXPECT_EQ(fromRawValue<ShippedPersona>(rawValue(p)), p);
    EXPECT_EQ(rawValue(kShippedPersonaAllCases.front()), "conductor");
    EXPECT_EQ(rawValue(kShippedPersonaAllCases.back()), "shipper");
    EXPECT_EQ(fromRawValue<ShippedPersona>("nightOwl"), ShippedPersona::nightOwl);
    // Raw values match by exact case, and unknown text gives no value.
    EXPECT_FALSE(fromRawValue<ShippedPersona>("NightOwl"));
    EXPECT_FALSE(fromRawValue<ShippedPersona>(""));
}

}  // namespace
}  // namespace orvane
