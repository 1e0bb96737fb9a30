/*
 * Checks the weekly report that ShippedWeek::build makes from file records, using hand-made
 * intervals around one Monday. The records pass through build with a week start and a zone, and
 * the tests read totals, heat map, concurrency and projects from the result. The helpers for week
 * end, day number, streak and concurrency are also called directly. The last test fills report
 * fields by hand to check the values derived from them.
 */
#include "core/activity/weekly/shipped_week.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Dereferenced while the globals are initialised, so the Berlin zone data must be available before
// any test runs.
const TimeZone kBerlin = *TimeZone::fromIdentifier("Europe/Berlin");
// Monday 2025-06-02 00:00 UTC.
const double kW = static_cast<double>(daysFromCivil(2025, 6, 2)) * 86400.0;

// Prompts, tool calls and tokens start at zero; tests that need them set the fields afterwards.
ShippedFileStats record(std::vector<ActivityInterval> intervals, std::string kind = "claude",
                        std::optional<std::string> cwd = std::nullopt) {
    return {std::move(kind), std::move(cwd), 0, 0, 0, std::move(intervals)};
}

ShippedReport buildIn(const std::vector<ShippedFileStats>& files, Date weekStart, const TimeZone& zone) {
    return ShippedWeek::build(files, weekStart, zone);
}

ShippedReport buildUtc(const std::vector<ShippedFileStats>& files) {
    return ShippedWeek::build(files, dateFromSeconds(kW), TimeZone::utc());
}

TEST(ShippedWeek, EmptyAndOutsideWeeks) {
    const ShippedReport initial(dateFromSeconds(kW));
    EXPECT_EQ(buildUtc({}), initial);
    EXPECT_FALSE(initial.hasActivity());
    EXPECT_FALSE(initial.bestDay());
    // One interval ends an hour before the week and the other begins a day after its end, so the
    // report must equal an untouched one, without even a session.
    EXPECT_EQ(buildUtc({record({{kW - 7200, kW - 3600}, {kW + 8 * 86400, kW + 9 * 86400}})}), initial);
}

TEST(ShippedWeek, CountsFollowTheShareInTheWeek) {
    // 4 h of which the last hour lies in the week.
    ShippedFileStats partial = record({{kW - 3 * 3600, kW + 3600}});
    partial.prompts = 2;     // 0.5 rounds away from zero
    partial.toolCalls = 6;   // 1.5
    partial.outputTokens = 5;  // 1.25
    // 3600 of 14400 s lie in the week, a share of 1/4, so the counts 2, 6 and 5 become 1, 2 and 1.
    auto r = buildUtc({partial});
    EXPECT_EQ(r.agentSeconds, 3600);
    EXPECT_EQ(r.sessions, 1);
    EXPECT_EQ((std::array{r.prompts, r.toolCalls, r.outputTokens}), (std::array<std::int64_t, 3>{1, 2, 1}));

    // Only zero-length intervals: a session of 0 s with all its counts.
    ShippedFileStats point = record({{kW + 50, kW + 50}});
    point.prompts = 3;
    point.outputTokens = std::numeric_limits<std::int64_t>::max();
    auto p = buildUtc({point, point});
    EXPECT_EQ(p.sessions, 2);
    EXPECT_EQ(p.agentSeconds, 0);
    EXPECT_EQ(p.prompts, 6);
    EXPECT_EQ(p.outputTokens, std::numeric_limits<std::int64_t>::max());
    // A point on the week's border still belongs to it.
    EXPECT_EQ(buildUtc({record({{kW - 100, kW}})}).sessions, 1);
}

TEST(ShippedWeek, TimeByKindUnionConcurrencyAndProjects) {
    // The first two records overlap for 1800 s: agent time adds both to 7200, wall-clock time
    // counts their union of 5400. Two run at once from kW + 1800, which is the peak. The fourth
    // record has no folder, so its 60 s are in the totals but in no project.
    auto r = buildUtc({
        record({{kW, kW + 3600}}, "claude", "/shop"),
        record({{kW + 1800, kW + 5400}}, "codex", "/shop"),
        record({{kW + 86400, kW + 86400 + 600}}, "claude", "/api"),
        record({{kW + 2 * 86400, kW + 2 * 86400 + 60}}, "claude"),
    });
    EXPECT_EQ(r.agentSeconds, 7200 + 600 + 60);
    EXPECT_EQ(r.secondsByKind, (std::map<std::string, double>{{"claude", 4260}, {"codex", 3600}}));
    EXPECT_EQ(r.wallClockSeconds, 5400 + 600 + 60);
    EXPECT_EQ(r.maxConcurrency, 2);
    EXPECT_EQ(r.peakConcurrencyAt, kW + 1800);
    EXPECT_EQ(r.longestSessionSeconds, 3600);
    EXPECT_EQ(r.projects, (std::vector<ShippedProjectSlice>{{"/shop", 7200, {"claude", "codex"}}, {"/api", 600, {"claude"}}}));
}

TEST(ShippedWeek, MaxConcurrency) {
    struct Case { const char* name; std::vector<ActivityInterval> in; std::int64_t count; std::optional<double> peak; };
    // An interval that ends as another starts doesn't overlap it, and a peak time is given only
    // from two at once. The 50 s intervals are too short to count, even for one. In the last case
    // three run at 120 s and again at 600 s; an equal count doesn't move the peak.
    const Case cases[] = {
        {"none", {}, 0, std::nullopt},
        {"end meets start", {{kW, kW + 100}, {kW + 100, kW + 200}}, 1, std::nullopt},
        {"shorter than a minute", {{kW, kW + 50}, {kW + 10, kW + 60}}, 0, std::nullopt},
        {"three, first peak kept", {{kW, kW + 900}, {kW + 60, kW + 900}, {kW + 120, kW + 300}, {kW + 600, kW + 700}}, 3,
         kW + 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShippedWeek::maxConcurrency(c.in), c.count) << c.name;
        std::vector<ShippedFileStats> files;
        // Each interval becomes a record of its own, as concurrency in the report is between
        // sessions.
        for (const auto& i : c.in) files.push_back(record({i}));
        EXPECT_EQ(buildUtc(files).peakConcurrencyAt, c.peak) << c.name;
    }
}

TEST(ShippedWeek, HeatMapSplitsAtHoursAndDays) {
    // 09:30 to 11:15 splits into 1800, 3600 and 900 s, together 6300. The second record crosses
    // midnight, so its halves fall in hour 23 of Monday and hour 0 of Tuesday.
    auto r = buildUtc({record({{kW + 9.5 * 3600, kW + 11.25 * 3600}}), record({{kW + 23.5 * 3600, kW + 24.5 * 3600}})});
    EXPECT_EQ(r.heatmap[0][9], 1800);
    EXPECT_EQ(r.heatmap[0][10], 3600);
    EXPECT_EQ(r.heatmap[0][11], 900);
    EXPECT_EQ(r.heatmap[0][23], 1800);
    EXPECT_EQ(r.heatmap[1][0], 1800);
    EXPECT_EQ(r.dailySeconds[0], 6300 + 1800);
    EXPECT_EQ(r.dailySeconds[1], 1800);

    // Rows are local days: 23:30 UTC on Monday is Tuesday 01:30 in Berlin.
    const double berlinStart = kW - 7200;
    auto b = buildIn({record({{kW + 23.5 * 3600, kW + 24 * 3600}})}, dateFromSeconds(berlinStart), kBerlin);
    EXPECT_EQ(b.heatmap[1][1], 1800);
    // A piece past the end of the week is clipped away.
    auto end = buildUtc({record({{kW + 7 * 86400 - 1800, kW + 7 * 86400 + 1800}})});
    EXPECT_EQ(end.heatmap[6][23], 1800);
    EXPECT_EQ(end.agentSeconds, 1800);
}

TEST(ShippedWeek, DaylightSavingWeeks) {
    Calendar cal(kBerlin);
    const Date spring = cal.date(2025, 3, 24);  // the clocks go forward on Sunday the 30th
    const Date autumn = cal.date(2025, 10, 20);  // and back on Sunday the 26th
    // These weeks last 167 and 169 hours, so adding seven times 86400 to the start would miss the
    // real end by an hour. The same instant taken in UTC gives a plain week.
    EXPECT_EQ(ShippedWeek::weekEnd(spring, kBerlin) - secondsSince1970(spring), 604800 - 3600);
    EXPECT_EQ(ShippedWeek::weekEnd(autumn, kBerlin) - secondsSince1970(autumn), 604800 + 3600);
    EXPECT_EQ(ShippedWeek::weekEnd(spring, TimeZone::utc()) - secondsSince1970(spring), 604800);

    // Sunday 01:30–03:30 local is one real hour: half in hour 1, half in hour 3.
    const double springSun = secondsSince1970(cal.date(2025, 3, 30, 1, 30));
    auto s = buildIn({record({{springSun, springSun + 3600}})}, spring, kBerlin);
    EXPECT_EQ(s.heatmap[6][1], 1800);
    EXPECT_EQ(s.heatmap[6][2], 0);
    EXPECT_EQ(s.heatmap[6][3], 1800);
    EXPECT_EQ(s.dailySeconds[6], 3600);

    // 02:00–03:00 happens twice: both hours land in hour 2. The last local
    // hour of the 169-hour week still counts.
    const double autumnSun = secondsSince1970(cal.date(2025, 10, 26, 2, 0));
    // The second record starts an hour before the week ends and lasts two, so only 3600 s of it
    // count; with the 7200 s in hour 2 the day holds 10800.
    const double last = ShippedWeek::weekEnd(autumn, kBerlin) - 3600;
    auto a = buildIn({record({{autumnSun, autumnSun + 7200}}), record({{last, last + 7200}})}, autumn, kBerlin);
    EXPECT_EQ(a.heatmap[6][2], 7200);
    EXPECT_EQ(a.heatmap[6][23], 3600);
    EXPECT_EQ(a.dailySeconds[6], 10800);
    EXPECT_EQ(a.agentSeconds, 10800);
}

TEST(ShippedWeek, DayNumber) {
    struct Case { double t; int offset; std::int64_t day; };
    // Days are rounded down, not towards zero: second -1 belongs to day -1. With an offset of
    // 3600, second 82800 becomes 86400 and so opens day 1.
    const Case cases[] = {{0, 0, 0}, {0, 3600, 0}, {0, -3600, -1}, {-1, 0, -1}, {86399, 0, 0}, {82800, 3600, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ShippedWeek::dayNumber(c.t, TimeZone::fixedOffset(c.offset)), c.day) << c.t << " at " << c.offset;
    // 23:30 UTC on 2025-06-01 is already the 2nd in Berlin (summer time).
    EXPECT_EQ(ShippedWeek::dayNumber(kW - 1800, kBerlin), daysFromCivil(2025, 6, 2));
    EXPECT_EQ(ShippedWeek::dayNumber(kW - 1800, TimeZone::utc()), daysFromCivil(2025, 6, 1));
    // Infinity has no integer value and casting it would be undefined, so the result is held at
    // the largest int64.
    EXPECT_EQ(ShippedWeek::dayNumber(std::numeric_limits<double>::infinity(), TimeZone::utc()),
              std::numeric_limits<std::int64_t>::max());
}

TEST(ShippedWeek, Streak) {
    struct Case { std::set<std::int64_t> days; std::int64_t today, streak; };
    // A streak may end today or yesterday: days 10 to 12 still give 3 on day 13, but 0 on day 14.
    // The missing day 9 stops the count at 2 in the last case.
    const Case cases[] = {
        {{10, 11, 12}, 12, 3}, {{10, 11, 12}, 13, 3}, {{10, 11, 12}, 14, 0}, {{}, 12, 0}, {{8, 10, 11}, 11, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(ShippedWeek::streak(c.days, c.today), c.streak) << c.today;
}

TEST(ShippedReport, SavedTimeAndBestDay) {
    struct Saved { double wall, agent; bool meaningful; };
    // The amount saved doesn't decide alone: 3600 s is meaningful in the first row, while 6600 s
    // over a short wall time and 4000 s on top of 30000 s are not.
    for (const Saved& c : {Saved{3600, 7200, true}, Saved{600, 7200, false}, Saved{30000, 34000, false}}) {
        ShippedReport r;
        r.wallClockSeconds = c.wall;
        r.agentSeconds = c.agent;
        EXPECT_EQ(r.savedTimeIsMeaningful(), c.meaningful) << c.wall;
    }
    ShippedReport negative;
    negative.wallClockSeconds = 10;
    // Agent time is zero here, so the plain difference would be -10; it is held at zero.
    EXPECT_EQ(negative.savedSeconds(), 0);

    struct Best { std::array<double, 7> daily; std::optional<std::int64_t> day; };
    // A best day needs enough time and a clear lead. 1700 s is too little even with no rival while
    // 1800 s is enough, a tie gives none, and 9000 against 4000 wins. The result is the index of
    // the day, with Monday as 0.
    const Best cases[] = {
        {{0, 0, 7200, 0, 0, 0, 0}, 2},
        {{3600, 3600, 3600, 3600, 3600, 3600, 3600}, std::nullopt},
        {{1700, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{4000, 4000, 0, 0, 0, 0, 0}, std::nullopt},
        {{9000, 4000, 0, 0, 0, 0, 0}, 0},
        {{1800, 30, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        ShippedReport r;
        r.dailySeconds = c.daily;
        EXPECT_EQ(r.bestDay(), c.day) << c.daily[0] << "," << c.daily[1];
    }

    // Commits alone make a week active, without any agent time.
    ShippedReport commitsOnly;
    commitsOnly.git.commits = 1;
    EXPECT_TRUE(commitsOnly.hasActivity());
}

}  // namespace
}  // namespace orvane
