/*
 * Pins the rules that turn a ShippedReport and a working folder into the texts, bar widths, cell
 * colours and file names of the report view. The tables sit on the edges of each rule: empty or
 * zero input, not-a-number, values past a cap, and dates around New Year. A ShippedReport is
 * filled in only as far as the rule under test reads it, so the remaining fields keep their
 * defaults. Durations are in seconds throughout, and a failed table row prints its input so that
 * it can be found.
 */
#include "core/report/report_view_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

Project project(std::string name, std::string path) {
    Project p;
    p.name = std::move(name);
    p.path = std::move(path);
    return p;
}

TEST(MatchingProject, AFolderBelongsToTheFirstProjectThatHoldsIt) {
    // The order of this list is part of the test: "web" lies inside "app" but comes later, "tools"
    // ends in a slash, and "root" holds any absolute path.
    const std::vector<Project> projects = {project("app", "/w/app"), project("web", "/w/app/packages/web"),
                                           project("tools", "/w/tools/"), project("root", "/")};
    // Root would claim every absolute folder, so the rows that expect no project need a list
    // without it.
    const std::vector<Project> withoutRoot(projects.begin(), projects.begin() + 3);
    struct Case {
        const char* cwd;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"/w/app", 0},
        {"/w/app/", 0},
        {"/w/app/packages/web", 0},  // the earlier project wins over the inner one
        {"/w/app-old", std::nullopt},
        {"/w/ap", std::nullopt},
        {"/w/tools", 2},  // a trailing "/" on the project's path
        {"/w/tools/cli//", 2},
        {"/w/toolsmith", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShippedView::matchingProject(c.cwd, withoutRoot), c.expected) << c.cwd;
    }
    // No earlier project holds this folder, so the search runs on to root at index 3.
    EXPECT_EQ(ShippedView::matchingProject("/elsewhere", projects), 3u);
    EXPECT_EQ(ShippedView::matchingProject("/w/app", {}), std::nullopt);
    // The same two projects the other way round. The inner one is now first and takes its own
    // subfolder, so position decides and not depth; ServerScan::matchProject differs, as it picks
    // the deepest.
    const std::vector<Project> inner = {projects[1], projects[0]};
    EXPECT_EQ(ShippedView::matchingProject("/w/app/packages/web/src", inner), 0u);
}

TEST(FolderName, TheLastPathComponent) {
    EXPECT_EQ(ShippedView::folderName("/w/app-old"), "app-old");
    EXPECT_EQ(ShippedView::folderName("/w/app-old/"), "app-old");
    // Once the trailing slash is dropped, root has no component left, so it stands for itself.
    EXPECT_EQ(ShippedView::folderName("/"), "/");
    EXPECT_EQ(ShippedView::folderName("plain"), "plain");
}

TEST(PersonaDescription, ThePeakTheLongestDayOrTheFixedText) {
    ShippedReport report;
    report.maxConcurrency = 4;
    EXPECT_EQ(ShippedView::personaDescription(ShippedPersona::conductor, report, AppLanguage::en),
              "Up to 4 agents working at once. You don't type faster: you direct.");
    // No daily seconds have been set yet, and the duration text bottoms out at 1m instead of
    // showing 0m.
    EXPECT_EQ(ShippedView::personaDescription(ShippedPersona::marathon, report, AppLanguage::en),
              "1m of agent work in a single day.");
    // The longest day counts, not the sum: 9000 s gives 2h 30m, where 5400 + 9000 would give 4h.
    report.dailySeconds = {0, 5400, 9000, 0, 0, 0, 0};
    EXPECT_EQ(ShippedView::personaDescription(ShippedPersona::marathon, report, AppLanguage::en),
              "2h 30m of agent work in a single day.");
    EXPECT_EQ(ShippedView::personaDescription(ShippedPersona::nightOwl, report, AppLanguage::en),
              "Over a third of your activity happens after 10 pm.");
}

TEST(BarWidths, ScaledToTheLongestAndNeverBelowFourPoints) {
    struct Case {
        double seconds, track, max, expected;
    };
    // The width is seconds / max * track with a floor of 4: 1800 / 3600 * 300 = 150, while 36 /
    // 3600 * 300 = 3 is raised to 4. The last row has a maximum of 0 and must still yield a finite
    // width.
    const Case projectCases[] = {
        {3600, 300, 3600, 300},   // the longest slice fills the track
        {1800, 300, 3600, 150},
        {36, 300, 3600, 4},       // a hundredth still shows
        {0.5, 300, 1, 150},       // no usable maximum: the seconds scale the track
        {0, 300, 0, 4},
    };
    for (const Case& c : projectCases) {
        EXPECT_DOUBLE_EQ(ShippedView::projectBarWidth(c.seconds, c.track, c.max), c.expected) << c.seconds;
    }
    EXPECT_DOUBLE_EQ(ShippedView::agentShareWidth(3, 10, 600), 180);
    // 1 / 200 * 600 = 3 is lifted to 4. Below, a share larger than the total stops at the track's
    // 600, and a total of 0 gives the minimum instead of a division by zero.
    EXPECT_DOUBLE_EQ(ShippedView::agentShareWidth(1, 200, 600), 4);
    EXPECT_DOUBLE_EQ(ShippedView::agentShareWidth(10, 10, 600), 600);
    EXPECT_DOUBLE_EQ(ShippedView::agentShareWidth(12, 10, 600), 600);
    EXPECT_DOUBLE_EQ(ShippedView::agentShareWidth(1, 0, 600), 4);
}

TEST(CompareBar, TheYouFractionAndItsFill) {
    struct Case {
        double agent, wall, fraction;
    };
    // The fraction is wall / agent, capped at 1: 5400 / 10800 = 0.5, while 7200 / 3600 = 2 becomes
    // 1. Agent time of zero or less gives 0.
    const Case cases[] = {
        {10800, 5400, 0.5}, {18000, 7200, 0.4}, {3600, 3600, 1}, {3600, 7200, 1}, {0, 500, 0}, {-5, 500, 0},
    };
    for (const Case& c : cases) {
        ShippedReport report;
        report.agentSeconds = c.agent;
        report.wallClockSeconds = c.wall;
        EXPECT_DOUBLE_EQ(ShippedCompareBar::youFraction(report), c.fraction) << c.agent << " " << c.wall;
    }
    // 0.5 * 210 = 105. The third argument is the bar's height and also the least width a fill can
    // have.
    EXPECT_DOUBLE_EQ(ShippedCompareBar::fillWidth(0.5, 210, 11), 105);
    EXPECT_DOUBLE_EQ(ShippedCompareBar::fillWidth(0, 210, 11), 11);  // a dot as wide as the bar is high
    EXPECT_DOUBLE_EQ(ShippedCompareBar::fillWidth(1, 430, 20), 430);
}

TEST(HeatmapCellColor, FaintWhiteBelowThirtySecondsThenTheAccentUpToAnHour) {
    struct Case {
        double seconds, opacity;
        bool accent;
    };
    // The accent rows fit 0.16 + 0.72 * seconds / 3600: 30 s gives 0.166 and 1800 s gives 0.52,
    // and from 3600 s on the value stays at 0.88. Negative and not-a-number input must land in the
    // faint white branch.
    const Case cases[] = {
        {0, 0.045, false},   {29, 0.045, false},  {29.999, 0.045, false},
        {30, 0.166, true},   {1800, 0.52, true},  {3600, 0.88, true},
        {7200, 0.88, true},  {-1, 0.045, false},  {std::numeric_limits<double>::quiet_NaN(), 0.045, false},
    };
    for (const Case& c : cases) {
        const Color color = HeatmapGrid::cellColor(c.seconds);
        EXPECT_NEAR(color.opacity, c.opacity, 1e-9) << c.seconds;
        if (c.accent) {
            // Opacity was checked above, so it is set to 1 on the left to compare red, green and
            // blue alone.
            EXPECT_EQ((Color{color.red, color.green, color.blue, 1}), Theme::accent) << c.seconds;
        } else {
            EXPECT_EQ((Color{color.red, color.green, color.blue, 1}), (Color{1, 1, 1, 1})) << c.seconds;
        }
    }
}

TEST(ExportFileName, TheUsWeekBasedYearAndWeek) {
    const TimeZone utc = TimeZone::utc();
    // Gives midnight UTC of a civil date. Despite its name it accepts any weekday, as the Sunday
    // further down shows.
    const auto monday = [](std::int64_t y, int m, int d) {
        return dateFromSeconds(static_cast<double>(daysFromCivil(y, m, d)) * 86400.0);
    };
    struct Case {
        Date weekStart;
        ShippedCardFormat format;
        const char* expected;
    };
    // Weeks start on Sunday, and week 1 is the one that holds 1 January. Monday 29 December 2025
    // shares its week with 1 January 2026 and so becomes 2026-W01: the year in the name is the
    // week's, not the date's.
    const Case cases[] = {
        {monday(2026, 3, 2), ShippedCardFormat::landscape, "orvane-shipped-2026-W10-landscape.png"},
        {monday(2026, 3, 2), ShippedCardFormat::portrait, "orvane-shipped-2026-W10-portrait.png"},
        {monday(2025, 12, 29), ShippedCardFormat::landscape, "orvane-shipped-2026-W01-landscape.png"},
        // Not the ISO week the report counts by: this one is ISO 2026-W53.
        {monday(2026, 12, 28), ShippedCardFormat::portrait, "orvane-shipped-2027-W01-portrait.png"},
        {monday(2026, 1, 5), ShippedCardFormat::landscape, "orvane-shipped-2026-W02-landscape.png"},
        {monday(2024, 12, 23), ShippedCardFormat::landscape, "orvane-shipped-2024-W52-landscape.png"},
        {monday(2023, 1, 2), ShippedCardFormat::landscape, "orvane-shipped-2023-W01-landscape.png"},  // 1 January a Sunday
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exportFileName(c.weekStart, c.format, utc), c.expected) << c.expected;
    }
    // The local date counts: Saturday 2 January 2027, 20:00 in New York, is
    // already Sunday, the start of the next week, in UTC.
    const TimeZone newYork = *TimeZone::fromIdentifier("America/New_York");
    // This is Sunday 3 January, 01:00 UTC. New York is five hours behind in winter, so there it is
    // still Saturday, the last day of week 1.
    const Date saturdayEvening = dateFromSeconds(secondsSince1970(monday(2027, 1, 3)) + 3600);
    EXPECT_EQ(exportFileName(saturdayEvening, ShippedCardFormat::landscape, newYork),
              "orvane-shipped-2027-W01-landscape.png");
    EXPECT_EQ(exportFileName(saturdayEvening, ShippedCardFormat::landscape, utc),
              "orvane-shipped-2027-W02-landscape.png");
}

}  // namespace
}  // namespace orvane
