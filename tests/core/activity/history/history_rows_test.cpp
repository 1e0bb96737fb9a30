/*
 * Checks how day groups become a flat list of heading and record rows, and how a session's folder
 * is matched to a project for resuming. Two routes to the rows are held against each other:
 * grouping copies records by day and then flattens them, while the direct route yields indexes
 * into the original records. Both must give the same days in the same order. The project checks
 * cover which project is chosen and which subfolder goes with it.
 */
#include "core/activity/history/history_rows.hpp"

#include <gtest/gtest.h>

#include "core/activity/history/resume_target.hpp"

namespace orvane::SessionHistory {
namespace {

// Sets only the id and the times, the parts these row checks depend on.
SessionRecord at(std::string id, double seconds) {
    SessionRecord r;
    r.id = std::move(id);
    r.lastActivityAt = dateFromSeconds(seconds);
    r.firstPromptAt = r.lastActivityAt;
    return r;
}

TEST(HistoryRows, EachDayHeadsItsRecordsLatestDayFirst) {
    const Calendar utc(TimeZone::utc());
    const double day = 86400;
    const std::vector<SessionRecord> records{at("old", 10 * day + 5), at("new-a", 12 * day + 7), at("new-b", 12 * day + 9)};
    const auto groups = groupByDay(records, utc);
    const auto rows = listRows(groups);
    // A row holds group index, record index and a heading flag. Day 12 comes first with its
    // heading and two records, then day 10 with one. Headings carry record index 0, so the flag
    // must be read before the record index is used.
    const std::vector<ListRow> expected{{0, 0, true}, {0, 0, false}, {0, 1, false}, {1, 0, true}, {1, 0, false}};
    EXPECT_EQ(rows, expected);
    // Within day 12 the later time (second 9) precedes second 7, although the input had them the
    // other way round.
    EXPECT_EQ(groups[rows[1].group].records[rows[1].record].id, "new-b");
    EXPECT_TRUE(listRows({}).empty());
    // A day without records gets no heading.
    const std::vector<DayGroup> hollow{{dateFromSeconds(0), {}}};
    EXPECT_TRUE(listRows(hollow).empty());
}

// The same days and order as groupByDay, over a day that a clock change
// shortens, with equal times and records out of order.
TEST(HistoryRows, DayRowsFollowGroupByDayWithoutCopies) {
    // On 31 March 2024 Paris clocks jump from 02:00 to 03:00, so that day has 23 hours and adding
    // 86400 seconds to its start would miss the next midnight. Records at 23:59, 00:00 and the
    // following 00:00 sit right on the day borders.
    const Calendar paris(*TimeZone::fromIdentifier("Europe/Paris"));
    const std::vector<SessionRecord> records{
        at("a", secondsSince1970(paris.date(2024, 3, 31, 23, 30))), at("b", secondsSince1970(paris.date(2024, 3, 31, 1, 0))),
        at("c", secondsSince1970(paris.date(2024, 4, 1, 0, 0))),   at("d", secondsSince1970(paris.date(2024, 3, 31, 3, 30))),
        at("e", secondsSince1970(paris.date(2024, 3, 31, 23, 30))), at("f", secondsSince1970(paris.date(2024, 3, 30, 23, 59))),
        at("g", secondsSince1970(paris.date(2024, 3, 31, 0, 0))),
    };
    const auto groups = groupByDay(records, paris);
    const DayRows rows = dayRows(records, paris);
    std::vector<std::string> fromGroups, fromRows;
    for (const auto& g : groups) {
        fromGroups.push_back("day");
        for (const auto& r : g.records) fromGroups.push_back(r.id);
    }
    // Here a row's record is an index into the input span itself, not into a group as with
    // listRows, so the input must stay unchanged while the rows are in use.
    for (const auto& row : rows.rows) fromRows.push_back(row.isHeading ? "day" : records[row.record].id);
    EXPECT_EQ(fromRows, fromGroups);
    ASSERT_EQ(rows.days.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(rows.days[i], groups[i].day);
    EXPECT_TRUE(dayRows({}, paris).rows.empty());
}

TEST(ResumeTarget, ExactPathFirstThenTheFirstFolderThatHoldsIt) {
    const std::vector<Project> projects{Project::make("/p/ap", 0), Project::make("/p", 1), Project::make("/p/app", 2),
                                        Project::make("/q/", 3)};
    struct Case {
        const char* path;
        std::optional<std::size_t> project;
        std::optional<std::string> subfolder;
    };
    // Without an exact match, list order decides, not depth: "/p/app/src" goes to "/p" at index 1
    // although "/p/app" at index 2 is closer. A trailing slash on the project path does not
    // matter, so "/q" is an exact match for "/q/".
    const Case cases[] = {
        // Exact wins over an earlier project that holds it.
        {"/p/app", 2, std::nullopt},
        // "/p/ap" is no folder of "/p/app…": "/p" holds it.
        {"/p/apple/src", 1, "/p/apple/src"},
        {"/p/app/src", 1, "/p/app/src"},
        {"/p/ap/x", 0, "/p/ap/x"},
        {"/q/lib", 3, "/q/lib"},
        {"/q", 3, std::nullopt},
        {"/elsewhere", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = resumeProject(projects, c.path);
        EXPECT_EQ(chosen, c.project) << c.path;
        if (chosen) {
            // The subfolder is the full path, not one relative to the project, and is empty when
            // the path is the project itself.
            EXPECT_EQ(resumeSubfolder(projects[*chosen], c.path), c.subfolder) << c.path;
        }
    }
    // The root already ends in the separator, so it needs no further slash to hold a path.
    // Elsewhere the match must end at a slash, which keeps "/p/ap" from holding "/p/app".
    EXPECT_TRUE(folderHolds("/", "/anything"));
    EXPECT_FALSE(folderHolds("/p/ap", "/p/app"));
}

}  // namespace
}  // namespace orvane::SessionHistory
