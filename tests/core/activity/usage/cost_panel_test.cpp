#include "core/activity/usage/cost_panel.hpp"

#include <gtest/gtest.h>

namespace orvane::CostPanel {
namespace {

Project project(std::string name, std::string path) {
    Project p;
    p.name = std::move(name);
    p.path = std::move(path);
    return p;
}

TEST(CostPanel, StateLooksAtModelsAndIndexingOnly) {
    CostService::CostSummary none;
    CostService::CostSummary some;
    some.models.push_back({"m", "m", {}, std::nullopt, 0, true, std::nullopt});
    EXPECT_EQ(state(none, true), State::indexing);
    EXPECT_EQ(state(none, false), State::empty);
    EXPECT_EQ(state(some, true), State::dashboard);
    EXPECT_EQ(state(some, false), State::dashboard);
}

TEST(CostPanel, ProjectMatchesItsFolderOrAFolderInside) {
    const std::vector<Project> projects{project("ap", "/p/ap"), project("app", "/p/app"), project("sub", "/p/app/sub")};
    struct Case {
        const char* folder;
        const char* name;  // "-": none
    };
    const Case cases[] = {
        {"/p/app", "app"},
        // The earlier project that holds the folder wins over a later exact match.
        {"/p/app/sub", "app"},
        {"/p/app/sub/deeper", "app"},
        {"/p/ap", "ap"},
        {"/p/apple", "-"},
        {"/p", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) {
        const Project* found = matchingProject(projects, c.folder);
        EXPECT_EQ(found != nullptr ? found->name : "-", c.name) << c.folder;
    }
    EXPECT_EQ(matchingProject(std::vector<Project>{project("ap", "/p/ap")}, "/p/app/sub"), nullptr);
}

TEST(CostPanel, BarsAreAShareOfTheFirstRowNeverUnderThree) {
    struct Case {
        double cost, first, width;
    };
    const Case cases[] = {
        {10, 10, 168}, {5, 10, 84}, {0.1, 10, 3}, {0, 10, 3}, {-1, 10, 3}, {20, 10, 168}, {5, 0, 3}, {5, -2, 3},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(barWidth(c.cost, c.first), c.width) << c.cost << "/" << c.first;
}

TEST(CostPanel, RestCountsAndSumsTheRowsNotShown) {
    std::vector<CostService::CostSlice> slices;
    for (int i = 0; i < 9; ++i) slices.push_back({std::to_string(i), "", {}, std::nullopt, 1.0 + i, true, std::nullopt});
    EXPECT_EQ(rest(slices, 8), (Rest{1, 9.0}));
    slices.pop_back();
    EXPECT_EQ(rest(slices, 8), (Rest{0, 0}));
}

TEST(CostPanel, UserTitlesByTranscript) {
    const std::vector<LiveSession> sessions{
        {"  Login fix\t", "/t/a.jsonl"},
        {"   ", "/t/b.jsonl"},
        {"No file", std::nullopt},
        {"Second name", "/t/c.jsonl"},
        {"Later wins", "/t/c.jsonl"},
        {"\nkept\n", "/t/d.jsonl"},
    };
    const std::map<std::string, std::string> expected{
        {"/t/a.jsonl", "Login fix"}, {"/t/c.jsonl", "Later wins"}, {"/t/d.jsonl", "\nkept\n"}};
    EXPECT_EQ(userTitles(sessions), expected);
}

}  // namespace
}  // namespace orvane::CostPanel
