/*
 * Checks the rules that turn scanned activity files into the weekly report: which folders count,
 * which days are active, what makes a best week and how git figures are added up. The single rules
 * come first, and rebuild() is then tested as the place where they work together on one index. The
 * tests pass in their own time and zone, with kNow as the current moment where one is needed, so
 * week limits are the same on each run.
 */
#include "core/report/report_rules.hpp"

#include <gtest/gtest.h>

#include "core/activity/weekly/week_formats.hpp"

namespace orvane::ShippedService {
namespace {

// Gives seconds since 1970 as a double, the form the activity intervals use; code that needs a
// Date converts the result.
double utc(std::int64_t y, int mo, int d, int h = 0, int mi = 0) {
    return static_cast<double>(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0;
}

// Wednesday 2025-06-04 12:00 UTC: the current week starts Monday 2025-06-02.
const Date kNow = dateFromSeconds(utc(2025, 6, 4, 12));

// Working folder and intervals are what the tests vary; the other fields have the same values in
// each file.
ShippedFileStats file(std::optional<std::string> cwd, std::vector<ActivityInterval> intervals) {
    return ShippedFileStats{"claude", std::move(cwd), 1, 0, 0, std::move(intervals)};
}

// A folder whose name starts with a dot hides what lies in it, and .orvane-worktrees is the
// exception. The exception covers that one name: a .cache inside a task worktree is hidden again.
// A file without a known folder is kept.
TEST(ReportFiles, HiddenFoldersCountNowhereTaskWorktreesDo) {
    const Index index = {
        {"/a", {1, 1, file("/home/ana/shop", {}), std::nullopt}},
        {"/b", {1, 1, file("/home/ana/.config/x", {}), std::nullopt}},
        {"/c", {1, 1, file("/home/ana/shop/.orvane-worktrees/fix-cart", {}), std::nullopt}},
        {"/d", {1, 1, file(std::nullopt, {}), std::nullopt}},
        {"/e", {1, 1, file("/home/ana/shop/.git", {}), std::nullopt}},
        {"/f", {1, 1, file("/home/ana/shop/.orvane-worktrees/x/.cache", {}), std::nullopt}},
    };
    std::vector<std::optional<std::string>> cwds;
    for (const auto& f : reportFiles(index)) cwds.push_back(f.cwd);
    EXPECT_EQ(cwds, (std::vector<std::optional<std::string>>{"/home/ana/shop", "/home/ana/shop/.orvane-worktrees/fix-cart",
                                                             std::nullopt}));
}

// The interval of 59 s marks no day, while the one from 23:50 to 0:10 marks both June 3 and 4.
// Days follow the given zone: in Tokyo the same interval runs from 8:50 to 9:10 on June 4 and
// marks just that day.
TEST(ActiveDays, IntervalsOfAMinuteMarkEveryDayTheyTouch) {
    const TimeZone zone = TimeZone::utc();
    const std::int64_t june2 = daysFromCivil(2025, 6, 2);
    const std::vector<ShippedFileStats> files = {
        file("/p", {{utc(2025, 6, 2, 10), utc(2025, 6, 2, 10, 0) + 59}}),           // too short
        file("/p", {{utc(2025, 6, 3, 23, 50), utc(2025, 6, 4, 0, 10)}}),            // over midnight
        file("/p", {{utc(2025, 5, 1, 8), utc(2025, 5, 1, 9)}}),                     // an old week counts
    };
    EXPECT_EQ(activeDays(files, zone), (std::set<std::int64_t>{daysFromCivil(2025, 5, 1), june2 + 1, june2 + 2}));
    // The same evening in Tokyo (+9) is already the next day.
    EXPECT_EQ(activeDays({files.begin() + 1, files.begin() + 2}, *TimeZone::fromIdentifier("Asia/Tokyo")),
              (std::set<std::int64_t>{june2 + 2}));
}

TEST(BestWeek, StoredBestAndTheFourWeeksBefore) {
    const TimeZone zone = TimeZone::utc();
    // 28,800 s two weeks back; 40,000 s five weeks back, beyond the four.
    const std::vector<ShippedFileStats> files = {
        file("/p", {{utc(2025, 5, 20, 8), utc(2025, 5, 20, 16)}}),
        file("/p", {{utc(2025, 4, 29, 0), utc(2025, 4, 29, 0) + 40000}}),
    };
    struct Case {
        const char* name;
        double stored;
        std::int64_t offset;
        double current;
        BestWeek out;
    };
    // The result holds the figure to beat, not the new record: 36,001 s against 36,000 returns
    // 36,000 and true. In the third case the week of 28,800 s replaces the stored 10,000, while
    // the 40,000 s are too far back to matter. They stay out with offset -2 as well, though they
    // lie within four weeks of the week shown.
    const Case cases[] = {
        {"equal is not a best", 36000, 0, 36000, {36000, false}},
        {"one second more is", 36000, 0, 36001, {36000, true}},
        {"an earlier week raises the stored figure", 10000, 0, 30000, {28800, true}},
        {"only while the current week is shown", 36000, -2, 50000, {36000, false}},
        {"never decreases", 99999, 0, 50000, {99999, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(bestWeek(files, c.stored, c.offset, c.current, kNow, zone), c.out) << c.name;
    // Nothing stored and nothing in the four weeks: no personal best at all.
    EXPECT_EQ(bestWeek({}, 0, 0, 5000, kNow, zone), (BestWeek{0, false}));
}

// Stored hours return only if the week start stored with them equals the current one. If either
// value is missing, nothing is restored.
TEST(PillRestore, OnlyTheCurrentWeeksHours) {
    const Date start = dateFromSeconds(utc(2025, 6, 2));
    EXPECT_EQ(restoredPillHours(utc(2025, 6, 2), 12.5, start), 12.5);
    EXPECT_EQ(restoredPillHours(utc(2025, 5, 26), 12.5, start), std::nullopt);
    EXPECT_EQ(restoredPillHours(std::nullopt, 12.5, start), std::nullopt);
    EXPECT_EQ(restoredPillHours(utc(2025, 6, 2), std::nullopt, start), std::nullopt);
}

// Two of the projects share a git folder and so report the same commits. Each keeps its figures in
// byProject, but the totals take them once: 2 + 1, 1 + 0, 30 + 5 and 4 + 5. A project with empty
// figures gets no entry.
TEST(GitWeek, EachRepositoryCountsOnce) {
    const ShippedGitStats two{2, 1, 30, 4};
    const ShippedGitStats one{1, 0, 5, 5};
    const std::vector<ProjectGit> projects = {
        {"/home/ana/shop", "/home/ana/shop/.git", two},
        {"/home/ana/shop/web", "/home/ana/shop/.git", two},  // a folder of the same repository
        {"/home/ana/api", "/home/ana/api/.git", one},
        {"/home/ana/quiet", "/home/ana/quiet/.git", {}},    // no commits this week
    };
    const GitWeek week = gitWeek(utc(2025, 6, 2), projects);
    EXPECT_EQ(week.byProject, (std::map<std::string, ShippedGitStats>{
                                  {"/home/ana/api", one}, {"/home/ana/shop", two}, {"/home/ana/shop/web", two}}));
    EXPECT_EQ(week.totals, (ShippedGitStats{3, 1, 35, 9}));
}

TEST(Rebuild, ReportsStreakPillAndTheGitOfTheShownWeekOnly) {
    const TimeZone zone = TimeZone::utc();
    const Index index = {
        {"/now", {1, 1, file("/p", {{utc(2025, 6, 3, 9), utc(2025, 6, 3, 11)}, {utc(2025, 6, 3, 23, 50), utc(2025, 6, 4, 0, 30)}}), std::nullopt}},
        {"/last", {1, 1, file("/p", {{utc(2025, 5, 27, 9), utc(2025, 5, 27, 10)}}), std::nullopt}},
        {"/hidden", {1, 1, file("/p/.venv", {{utc(2025, 6, 4, 9), utc(2025, 6, 4, 11)}}), std::nullopt}},
    };
    // The figures carry the start of the week they were read for, and rebuild() compares it with
    // the week shown before it uses them.
    const GitWeek git{utc(2025, 6, 2), {{"/p", {4, 2, 10, 1}}}, {4, 2, 10, 1}};

    const Rebuilt now = rebuild(index, 0, 0, git, kNow, zone);
    // Two hours on June 3 plus 40 minutes over midnight make 9,600 s. The two hours under .venv
    // would raise this if the hidden folder were counted.
    EXPECT_EQ(now.report.agentSeconds, 2 * 3600 + 40 * 60);
    EXPECT_EQ(now.report.git, git.totals);
    EXPECT_EQ(now.previousReport.agentSeconds, 3600);
    EXPECT_EQ(now.previousReport.git, ShippedGitStats{});
    // Tuesday and Wednesday (over midnight); the hidden folder's Wednesday does not count.
    EXPECT_EQ(now.streakDays, 2);
    EXPECT_EQ(now.pill, (Pill{(2 * 3600 + 40 * 60) / 3600.0, utc(2025, 6, 2)}));
    // Last week's 3,600 s is the figure to beat, and this week's 9,600 s passes it.
    EXPECT_EQ(now.best, (BestWeek{3600, true}));

    const Rebuilt last = rebuild(index, -1, 0, git, kNow, zone);
    EXPECT_EQ(last.report.agentSeconds, 3600);
    EXPECT_EQ(last.report.git, ShippedGitStats{});  // the git run was of another week
    // The pill belongs to the current week, so looking at an earlier one yields none.
    EXPECT_EQ(last.pill, std::nullopt);
    EXPECT_FALSE(last.best.isPersonalBest);
}

// Offsets run from -4 to 0, the current week and the four before it; values beyond either end move
// to that end.
TEST(WeekOffset, ClampedToTheFiveSelectableWeeks) {
    EXPECT_EQ(clampedWeekOffset(-7), -4);
    EXPECT_EQ(clampedWeekOffset(3), 0);
    EXPECT_EQ(clampedWeekOffset(-2), -2);
}

TEST(GitArguments, LogOfTheWeekInTheSafeForm) {
    // Fractions of a second are cut from both limits. The -c settings stand before "log" because
    // they are options of git itself, and they override colour and signature output set in a
    // user's configuration. The two --no switches for textconv and ext-diff keep configured
    // conversion and diff programs from running. Each commit starts with byte 1, its time and a
    // tab, and byte 2 ends the message, so a message of several lines can be told from the
    // --numstat lines after it.
    EXPECT_EQ(gitLogArguments(1748822400.75, 1749427200.5),
              (std::vector<std::string>{"-c", "color.ui=never", "-c", "log.showSignature=false", "log",
                                        "--since=1748822400", "--until=1749427200", "--no-merges", "--no-textconv",
                                        "--no-ext-diff", "--pretty=format:%x01%ct%x09%B%x02", "--numstat"}));
}

}  // namespace
}  // namespace orvane::ShippedService
