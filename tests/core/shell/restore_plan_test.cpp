/*
 * Checks the plan made at launch from the saved sessions, the projects and their layouts.
 * restorePlan starts nothing itself: it returns the starts in order, the layouts to use and the
 * index of the start to select. A saved slot is resolved to a leaf by counting leaves depth first.
 * The last test goes through savedState and the state file, which ties the slots written on saving
 * to those read here.
 */
#include "core/shell/restore_plan.hpp"

#include <gtest/gtest.h>

#include "core/shell/state_file.hpp"
#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

Project project(std::uint32_t n) { return {id(n), "p" + std::to_string(n), "/p", 0, std::nullopt}; }

// The kind and font size are fixed, since the tests that use this look only at title, pane and
// order.
RestorableSession saved(std::string title, std::optional<std::int64_t> slot) {
    return {SessionKind::claude, std::move(title), std::nullopt, std::nullopt, 12, slot};
}

// Each start as "title→leaf" (or "title" without a pane), in start order.
std::vector<std::string> placed(const RestorePlan& plan) {
    std::vector<std::string> out;
    for (const auto& s : plan.starts) out.push_back(s.title + (s.leafID ? "→" + idText(*s.leafID) : ""));
    return out;
}

// With two leaves, slots 0 and 1 are valid; -1, 2 and 5 are not, and such a session still starts,
// only without a pane. When two share slot 0, the later takes the leaf and the earlier runs
// unseen.
TEST(RestorePlan, PutsEachSessionInTheLeafOfItsSlot) {
    const std::vector<Project> projects = {project(1)};
    std::map<Uuid, PaneNode> layouts;
    layouts.emplace(id(1), H(10, {L(11), L(12)}, {0.5, 0.5}));
    const struct {
        const char* name;
        std::vector<RestorableSession> sessions;
        std::vector<std::string> want;
    } cases[] = {
        {"each to its own leaf", {saved("a", 1), saved("b", 0)}, {"a→12", "b→11"}},
        {"outside the leaves or none: no pane",
         {saved("a", 5), saved("b", -1), saved("c", 2), saved("d", std::nullopt)},
         {"a", "b", "c", "d"}},
        {"two of one slot: the later shows", {saved("a", 0), saved("b", 0), saved("c", 1)}, {"a", "b→11", "c→12"}},
    };
    for (const auto& c : cases) {
        RestorableMap map{{id(1), c.sessions}};
        auto plan = restorePlan(map, projects, layouts, std::nullopt, true);
        EXPECT_EQ(placed(plan), c.want) << c.name;
        EXPECT_EQ(plan.layouts, layouts) << c.name;
    }
}

// Command, title, tint and font size have to reach the start unchanged.
TEST(RestorePlan, StartsWhatWasSaved) {
    const std::vector<Project> projects = {project(1)};
    RestorableMap map{{id(1),
                       {RestorableSession{SessionKind::codex, "t", "codex resume 'x'", 3, 15.5, 0},
                        RestorableSession{SessionKind::claude, "", "claude --resume 'y'", {}, 11, {}, 139}}}};
    // The counter begins at 40 so that the pane made for the missing layout can be told from the
    // ids in the input.
    Counter ids{40};
    auto plan = restorePlan(map, projects, {}, std::nullopt, true, ids.source());
    // Without a stored layout the project gets one new pane, and slot 0 is it.
    ASSERT_EQ(plan.starts.size(), 2u);
    EXPECT_EQ(plan.starts[0], (RestorePlan::Start{id(1), SessionKind::codex, "codex resume 'x'", "t", 3, 15.5, id(40)}));
    // A crashed agent comes back failed, not run.
    EXPECT_EQ(plan.starts[1].exitCode, 139);
    EXPECT_EQ(plan.layouts, (std::map<Uuid, PaneNode>{{id(1), L(40)}}));
}

// The order is that of the project list, so project 3 comes before project 1. Its second entry in
// the list adds no further starts, and the sessions of project 9 are dropped because no such
// project is listed.
TEST(RestorePlan, WalksTheProjectsInOrderAndDropsTheGoneOnes) {
    const std::vector<Project> projects = {project(3), project(1), project(2), project(3)};
    std::map<Uuid, PaneNode> layouts;
    layouts.emplace(id(1), L(11));
    layouts.emplace(id(3), L(13));
    RestorableMap map{{id(1), {saved("one", 0)}},
                      {id(3), {saved("three", 0), saved("three-b", std::nullopt)}},
                      {id(9), {saved("gone", 0)}}};
    auto plan = restorePlan(map, projects, layouts, std::nullopt, true);
    EXPECT_EQ(placed(plan), (std::vector<std::string>{"three→13", "three-b", "one→11"}));
    EXPECT_EQ(plan.layouts, layouts) << "project 2 saved nothing and gets no layout";
    EXPECT_EQ(plan.selected, std::nullopt);
}

// The selection is an index into the starts of all projects together: a, b, c and d are 0 to 3. In
// project 2 the first leaf stays empty, so the next one, holding d, decides and gives 3.
TEST(RestorePlan, SelectsTheFirstSessionShownInTheSelectedProject) {
    const std::vector<Project> projects = {project(1), project(2)};
    std::map<Uuid, PaneNode> layouts;
    layouts.emplace(id(1), L(11));
    layouts.emplace(id(2), V(20, {L(21), L(22), L(23)}, {0.3, 0.3, 0.4}));
    RestorableMap map{{id(1), {saved("a", 0)}}, {id(2), {saved("b", std::nullopt), saved("c", 2), saved("d", 1)}}};
    const struct {
        std::optional<Uuid> selectedProject;
        std::optional<std::size_t> want;
    } cases[] = {
        {id(2), 3},  // d is in the second leaf, c in the third
        {id(1), 0},
        {id(7), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(restorePlan(map, projects, layouts, c.selectedProject, true).selected, c.want);

    // A session that starts without a pane is not selected, even when it is the only one in the
    // selected project.
    RestorableMap background{{id(2), {saved("b", std::nullopt)}}};
    EXPECT_EQ(restorePlan(background, projects, layouts, id(2), true).selected, std::nullopt);
}

// The flag overrides everything else: there is a session to restore and a selected project, yet
// the plan equals an empty one.
TEST(RestorePlan, TurnedOffPlansNothing) {
    const std::vector<Project> projects = {project(1)};
    RestorableMap map{{id(1), {saved("a", 0)}}};
    EXPECT_EQ(restorePlan(map, projects, {}, id(1), false), RestorePlan{});
}

// Through the file: the slot counts the panes that showed a session, so a
// session shown right of an empty pane comes back in the left pane.
TEST(RestorePlan, AfterARestartASessionRightOfAnEmptyPaneIsShownLeft) {
    StoreValues store;
    store.projects = {project(1)};
    store.layouts.emplace(id(1), H(10, {L(11), L(12, 100)}, {0.4, 0.6}));
    SessionSnapshot s;
    s.id = id(100);
    s.projectID = id(1);
    s.kind = SessionKind::claude;
    s.userTitle = "right";
    store.sessions = {s};
    store.selectedProjectID = id(1);

    // savedState draws new ids for the tree, so with this counter the split becomes 50 and the
    // leaves 51 and 52.
    Counter ids{50};
    auto bytes = StateFile::encode(savedState(store, ids.source()));
    ASSERT_TRUE(bytes);
    auto file = StateFile::decode(*bytes);
    ASSERT_TRUE(file);
    auto loaded = StateFile::load(*file);
    // Shape and shares survive the file, but the leaves come back without session 100; that link
    // is now carried by the slot alone.
    EXPECT_EQ(loaded.layouts.at(id(1)), H(50, {L(51), L(52)}, {0.4, 0.6}));
    auto plan = restorePlan(loaded.pendingRestore, loaded.projects, loaded.layouts, loaded.selectedProjectID, true);
    // Session 100 was the first one shown, so it was saved with slot 0, and slot 0 now means the
    // first leaf, 51.
    EXPECT_EQ(placed(plan), (std::vector<std::string>{"right→51"}));
    EXPECT_EQ(plan.selected, 0u);
}

}  // namespace
}  // namespace orvane
