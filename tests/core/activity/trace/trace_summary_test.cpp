/*
 * Checks the figures derived from a finished list of ToolEvents. summarize counts by category,
 * outcome and tool; filesTouched groups reads and edits by path; recent returns the latest events;
 * normalize makes a path relative to a root. filesTouched applies that root, so two spellings of a
 * file can merge there, while summarize counts targets as they are written.
 */
#include "core/activity/trace/trace_summary.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

ToolEvent event(std::string name, std::optional<std::string> target = std::nullopt,
                std::optional<double> timestamp = std::nullopt) {
    // Gives every event built here its own id, so comparing two otherwise equal events still tells
    // them apart, as the test of recent needs.
    static int next = 0;
    ToolEvent e{.id = "e" + std::to_string(next++), .name = name, .category = ToolTrace::category(name)};
    e.target = std::move(target);
    e.timestamp = timestamp;
    return e;
}

std::vector<std::string> paths(const std::vector<FileTouch>& touches) {
    std::vector<std::string> out;
    for (const auto& t : touches) out.push_back(t.path);
    return out;
}

TEST(TraceSummary, EmptyList) {
    const TraceSummary summary = ToolTrace::summarize({}, 5);
    EXPECT_EQ(summary, TraceSummary{});
    // count gives 0 for a category that has no entry, so callers need no check of their own.
    for (ToolCategory c : allToolCategories) EXPECT_EQ(summary.count(c), 0);
    EXPECT_TRUE(ToolTrace::filesTouched({}, std::nullopt).empty());
    EXPECT_TRUE(ToolTrace::recent({}, 200).empty());
}

TEST(TraceSummary, CountsAndTopTools) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 3; ++i) events.push_back(event("Read", "/work/app/a"));
    for (int i = 0; i < 3; ++i) events.push_back(event("Bash", "ls"));
    events.push_back(event("Task", "explore"));
    events.push_back(event("Edit", "a"));
    events.push_back(event("Write", "/work/app/long" + std::string("\xE2\x80\xA6")));
    // Two of the nine events get an outcome, one failed and one succeeded. Events 6 and 7 are the
    // Task and the Edit.
    events[0].succeeded = false;
    events[1].succeeded = true;
    events[6].isSidechain = true;
    events[7].isSidechain = true;

    const TraceSummary summary = ToolTrace::summarize(events, 5);
    EXPECT_EQ(summary.total, 9);
    EXPECT_EQ(summary.count(ToolCategory::read), 3);
    EXPECT_EQ(summary.count(ToolCategory::execute), 3);
    EXPECT_EQ(summary.count(ToolCategory::write), 1);
    // Categories without events are left out of the map instead of being stored as zero.
    EXPECT_EQ(summary.countsByCategory.count(ToolCategory::web), 0u);
    // Targets as written: /work/app/a and a are two files; a cut target is none.
    EXPECT_EQ(summary.distinctFiles, 2);
    // Subagents are counted by the task category, not by the sidechain flag, which two events
    // carry.
    EXPECT_EQ(summary.subagents, 1);
    EXPECT_EQ(summary.sidechainEvents, 2);
    EXPECT_EQ(summary.failures, 1);
    // The other 9 - 2 events have no outcome yet, which counts as running.
    EXPECT_EQ(summary.running, 7);
    // Ordered by count, highest first, with ties broken by name: Bash comes before Read although
    // Read was called first.
    EXPECT_EQ(summary.topTools, (std::vector<ToolFrequency>{{"Bash", 3}, {"Read", 3}, {"Edit", 1}, {"Task", 1}, {"Write", 1}}));

    EXPECT_EQ(ToolTrace::summarize(events, 1).topTools, (std::vector<ToolFrequency>{{"Bash", 3}}));
    EXPECT_TRUE(ToolTrace::summarize(events, 0).topTools.empty());
    // A negative limit acts like zero; turned into an unsigned size it would become huge.
    EXPECT_TRUE(ToolTrace::summarize(events, -1).topTools.empty());
    EXPECT_EQ(ToolTrace::summarize(events, 50).topTools.size(), 5u);

    // Relative to the root the two spellings of one file merge.
    auto touches = ToolTrace::filesTouched(events, "/work/app");
    EXPECT_EQ(paths(touches), (std::vector<std::string>{"a"}));
    // The three reads of /work/app/a and the one edit of a share this entry, and reads do not add
    // to edits.
    EXPECT_EQ(touches[0].edits, 1);
}

TEST(TraceSummary, Recent) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 5; ++i) events.push_back(event("Read"));
    auto all = ToolTrace::recent(events, 200);
    ASSERT_EQ(all.size(), 5u);
    // The result runs newest first, the reverse of the input, and a limit above the size returns
    // everything.
    EXPECT_EQ(all.front(), events.back());
    EXPECT_EQ(all.back(), events.front());
    auto two = ToolTrace::recent(events, 2);
    EXPECT_EQ(two, (std::vector<ToolEvent>{events[4], events[3]}));
    EXPECT_TRUE(ToolTrace::recent(events, 0).empty());
    EXPECT_TRUE(ToolTrace::recent(events, -3).empty());
}

TEST(TraceSummary, FilesTouchedMergesAndOrders) {
    const std::vector<ToolEvent> events = {
        event("Read", "src/a.c", 10),
        event("Bash", "cat src/b.c", 50),
        event("Read", "untimed-1"),
        event("Edit", "src/a.c", 30),
        event("Write", "src/a.c", 20),
        event("Grep", "src/c.c", 99),
        event("Read", "src/b.c", 25),
        event("Read", "untimed-2"),
        event("Read"),
        event("Edit", "cut\xE2\x80\xA6", 100),
    };
    auto touches = ToolTrace::filesTouched(events, std::nullopt);
    // Latest touch first, files without a time at the end, and among those the later one in the
    // list first. Bash and Grep do not count as touching a file, or src/c.c at 99 would lead. The
    // cut path is left out despite having the latest time, since its real name is unknown.
    EXPECT_EQ(paths(touches), (std::vector<std::string>{"src/a.c", "src/b.c", "untimed-2", "untimed-1"}));
    // firstAt and lastAt are the smallest and largest time, not the first and last in the list,
    // where the write at 20 follows the edit at 30.
    EXPECT_EQ(touches[0], (FileTouch{.path = "src/a.c", .edits = 2, .firstAt = 10, .lastAt = 30}));
    EXPECT_TRUE(touches[0].wasModified());
    EXPECT_FALSE(touches[1].wasModified());
    EXPECT_EQ(touches[2].firstAt, std::nullopt);

    // Equal times: the file touched later in the list comes first.
    auto tied = ToolTrace::filesTouched(std::vector<ToolEvent>{event("Read", "x", 5), event("Read", "y", 5)}, std::nullopt);
    EXPECT_EQ(paths(tied), (std::vector<std::string>{"y", "x"}));
}

TEST(TraceSummary, Normalize) {
    struct Case { const char* path; std::optional<std::string> root; const char* out; };
    // The root matches only up to a slash, so /work/app does not shorten /work/application/x.
    // Trailing slashes of the root are ignored, which turns "///" into an empty root that changes
    // nothing. A path equal to the root stays whole, because shortening it would leave an empty
    // name.
    const Case cases[] = {
        {"/work/app/src/main", "/work/app/", "src/main"},
        {"/work/app/src/main", "/work/app", "src/main"},
        {"/work/application/x", "/work/app", "/work/application/x"},
        {"/work/app", "/work/app", "/work/app"},
        {"/a/b", "///", "/a/b"},
        {"/a/b", "", "/a/b"},
        {"/a/b", std::nullopt, "/a/b"},
        {"rel/x", "/work", "rel/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolTrace::normalize(c.path, c.root), c.out) << c.path;
}

}  // namespace
}  // namespace orvane
