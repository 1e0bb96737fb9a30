/*
 * Checks the model behind the trace panel, which turns a list of ToolEvents into what is shown:
 * badges, alerts, a timeline and a file list. make() computes everything once from the events and
 * an optional root path, and badges() then renders the counts in a given language. The shown lists
 * are capped while the counts cover the full input, and several tests hold the two against each
 * other. The free helpers for rows, colours, icons and duration texts are tested alongside.
 */
#include "core/activity/trace/trace_panel_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

// Calls succeed unless told otherwise; std::nullopt stands for a call that is still running. The
// timestamp stays unset, so tests that depend on time must set it.
ToolEvent call(std::string id, std::string name, ToolCategory category, std::optional<std::string> target,
               std::optional<bool> succeeded = true) {
    ToolEvent e;
    e.id = std::move(id);
    e.name = std::move(name);
    e.category = category;
    e.target = std::move(target);
    e.succeeded = succeeded;
    return e;
}

std::vector<std::string> texts(const std::vector<TraceBadgeLook>& badges) {
    std::vector<std::string> out;
    for (const auto& b : badges) out.push_back(b.text);
    return out;
}

TEST(TracePanelModel, BadgesCountByCategoryThenOutcomesInRowsOfFour) {
    const std::vector<ToolEvent> events{
        call("1", "Read", ToolCategory::read, "/w/a"),
        call("2", "Read", ToolCategory::read, "/w/b"),
        call("3", "Read", ToolCategory::read, "/w/a"),
        call("4", "Edit", ToolCategory::edit, "/w/c", std::nullopt),
        call("5", "Bash", ToolCategory::execute, "ls", false),
    };
    const TracePanelModel model = TracePanelModel::make(events, std::nullopt);
    const auto badges = model.badges(AppLanguage::en);
    // Categories come first, then outcomes, then files; a category without calls gets no badge.
    // There are three files because /w/a is read twice and the target of Bash is not a file.
    EXPECT_EQ(texts(badges), (std::vector<std::string>{"3 Read", "1 Edit", "1 Command", "1 failed", "1 running",
                                                       "3 files"}));
    // The key identifies a badge apart from its displayed text.
    EXPECT_EQ(badges[0].key, "read");
    EXPECT_EQ(badges[3].key, "failures");
    EXPECT_EQ(badges[3].tint, Theme::red);
    EXPECT_EQ(badges[5].icon, "folder");
    const auto rows = chunked<TraceBadgeLook>(badges, TracePanelModel::badgesPerRow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(model.alertCount, 0);
    EXPECT_TRUE(model.alertIDs.empty());
    EXPECT_FALSE(model.timelineTruncated());
    // Oldest first.
    ASSERT_EQ(model.timeline.size(), 5u);
    EXPECT_EQ(model.timeline.front().id, "1");
    EXPECT_EQ(model.timeline.back().id, "5");
    EXPECT_EQ(traceStatusColor(events[0]), Theme::green);
    EXPECT_EQ(traceStatusColor(events[3]), Theme::blue);
    EXPECT_EQ(traceStatusColor(events[4]), Theme::red);
    // Another language's names.
    EXPECT_EQ(model.badges(AppLanguage::de)[0].text.substr(0, 2), "3 ");
}

TEST(TracePanelModel, NineBadgesMakeRowsOfFourFourOne) {
    std::vector<int> items(9);
    // 9 items at 4 per row split into 4, 4 and a last row of 1.
    const auto rows = chunked<int>(items, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].size(), 1u);
    // A row size of zero could make no progress through the items, so it gives no rows.
    EXPECT_TRUE(chunked<int>(items, 0).empty());
}

TEST(TracePanelModel, EverySensitiveEventCountsAndFlagsItsVisibleRow) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 8; ++i) events.push_back(call("s" + std::to_string(i), "Write", ToolCategory::write, "/w/.env"));
    events.push_back(call("safe", "Read", ToolCategory::read, "/w/readme"));
    const TracePanelModel model = TracePanelModel::make(events, std::nullopt);
    // The alert list stops at six and keeps the earliest, while alertCount covers all eight, which
    // leaves 8 - 6 = 2 hidden.
    EXPECT_EQ(model.alerts.size(), 6u);
    EXPECT_EQ(model.alerts.front().id, "s0");
    EXPECT_EQ(model.alertCount, 8);
    EXPECT_EQ(model.hiddenAlerts(), 2);
    int flagged = 0;
    for (const auto& e : model.timeline) flagged += model.isFlagged(e) ? 1 : 0;
    // Flags follow the full set of sensitive ids, not the shortened alert list, so the rows of the
    // two hidden alerts are marked as well.
    EXPECT_EQ(flagged, 8);
    EXPECT_FALSE(model.isFlagged(model.timeline.back()));
}

TEST(TracePanelModel, TimelineKeepsTheLatestTwoHundred) {
    // 200 just fits; 250 goes past the limit.
    for (int total : {200, 250}) {
        std::vector<ToolEvent> events;
        // The first call is sensitive: it counts even when its row is gone.
        events.push_back(call("0", "Bash", ToolCategory::execute, "rm -rf build"));
        for (int i = 1; i < total; ++i) events.push_back(call(std::to_string(i), "Read", ToolCategory::read, "/f"));
        const TracePanelModel model = TracePanelModel::make(events, std::nullopt);
        ASSERT_EQ(model.timeline.size(), 200u) << total;
        // With 250 calls the first 50 drop out, so the timeline starts at id 50. With 200 it
        // starts at 0.
        EXPECT_EQ(model.timeline.front().id, std::to_string(total - 200));
        EXPECT_EQ(model.timeline.back().id, std::to_string(total - 1));
        EXPECT_EQ(model.timelineTruncated(), total == 250);
        EXPECT_EQ(model.alertCount, 1);
        // The sensitive call 0 is the front row only when nothing was cut. Otherwise the front row
        // is a plain read.
        EXPECT_EQ(model.isFlagged(model.timeline.front()), total == 200);
    }
}

TEST(TracePanelModel, AtMostTwelveFilesWhileTheBadgeCountsAll) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 15; ++i) {
        ToolEvent e = call(std::to_string(i), "Read", ToolCategory::read, "/w/f" + std::to_string(i));
        // Rising times make the last file the most recent, which decides the order of the list.
        e.timestamp = 1000.0 + i;
        events.push_back(e);
    }
    const TracePanelModel model = TracePanelModel::make(events, std::string("/w"));
    ASSERT_EQ(model.files.size(), 12u);
    // Files are listed latest first, with their path relative to the root /w.
    EXPECT_EQ(model.files.front().path, "f14");
    EXPECT_EQ(model.summary.distinctFiles, 15);
    // The badge takes its number from the summary and not from the twelve listed files.
    EXPECT_EQ(model.badges(AppLanguage::en).back().text, "15 files");
}

TEST(TracePanelModel, NoEventsNoBadges) {
    const TracePanelModel model = TracePanelModel::make({}, std::nullopt);
    EXPECT_EQ(model.totalEvents, 0);
    EXPECT_TRUE(model.badges(AppLanguage::en).empty());
    EXPECT_TRUE(model.timeline.empty());
}

TEST(TracePanelModel, CategorySymbolsAndTints) {
    EXPECT_EQ(categoryIcon(ToolCategory::read), "doc.text");
    EXPECT_EQ(categoryIcon(ToolCategory::other), "wrench.and.screwdriver");
    EXPECT_EQ(categoryTint(ToolCategory::write), Theme::amber);
    EXPECT_EQ(categoryTint(ToolCategory::task), Theme::accent);
    EXPECT_EQ(categoryNameKey(ToolCategory::execute), "trace.category.execute");
}

TEST(TracePanelModel, DurationTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The unit is chosen before rounding, so 0.9996 stays in milliseconds as 1000 ms and 59.6
    // stays in seconds as 60 s. Minutes do not turn into hours: 3725.4 is 62 * 60 + 5. Negative,
    // NaN and infinite values give an empty text, but -0.0 counts as zero and shows no minus sign.
    const Case cases[] = {
        {0.25, "250 ms"},  {0.9996, "1000 ms"},     {12.4, "12 s"},  {59.6, "60 s"},
        {60, "1 min 0 s"}, {3725.4, "62 min 5 s"}, {-0.0, "0 ms"},  {0.0005, "1 ms"},
        {-1, ""},          {std::nan(""), ""},      {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTraceDuration(c.seconds), c.text) << c.seconds;
    // Far beyond any transcript: clamped, never undefined.
    EXPECT_FALSE(formatTraceDuration(1e300).empty());
}

}  // namespace
}  // namespace orvane
