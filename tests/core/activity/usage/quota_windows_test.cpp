#include "core/activity/usage/quota_windows.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Kind = QuotaWindow::Kind;
using Provider = QuotaWindow::Provider;

const Date kNow = dateFromSeconds(1'000'000);

QuotaWindow window(double percent, std::optional<double> resetsIn = std::nullopt,
                   Provider provider = Provider::claude, Kind kind = Kind::session) {
    std::optional<Date> resetsAt;
    if (resetsIn) resetsAt = dateFromSeconds(1'000'000 + *resetsIn);
    return {provider, kind, percent, resetsAt, std::nullopt};
}

TEST(QuotaWindows, LevelFollowsThePercentUntilTheReset) {
    struct Case { double percent; std::optional<double> resetsIn; int level; bool reset; };
    const Case cases[] = {
        {74.99, 60, 0, false}, {75, 60, 1, false}, {89.9, std::nullopt, 1, false}, {90, 60, 2, false},
        {130, 0, 2, false},  // resetting right now has not reset yet
        {95, -1, 0, true},
    };
    for (const auto& c : cases) {
        const auto w = window(c.percent, c.resetsIn);
        EXPECT_EQ(level(w, kNow), c.level) << c.percent;
        EXPECT_EQ(hasReset(w, kNow), c.reset) << c.percent;
    }
}

TEST(QuotaWindows, ActiveWindowsDropResetOnesAndKeepTiesInOrder) {
    const std::vector<QuotaWindow> all = {
        window(10), window(95, -5), window(50, std::nullopt, Provider::claude, Kind::weekly),
        window(80), window(50, std::nullopt, Provider::codex, Kind::weekly), window(30)};
    const auto active = activeWindows(all, kNow);
    ASSERT_EQ(active.size(), 5u);
    EXPECT_EQ(active[0].percent, 80);
    EXPECT_EQ(active[1].provider, Provider::claude);
    EXPECT_EQ(active[2].provider, Provider::codex);
    EXPECT_EQ(active[4].percent, 10);
    EXPECT_EQ(topWindow(all, kNow)->percent, 80);
    EXPECT_FALSE(topWindow({window(95, -5)}, kNow));
}

TEST(QuotaWindows, Titles) {
    EXPECT_EQ(title(window(1)), "Session (5 h)");
    EXPECT_EQ(title(window(1, std::nullopt, Provider::claude, Kind::weeklyOpus)), "Week, Opus");
    QuotaWindow model = window(1, std::nullopt, Provider::claude, Kind::weeklyModel);
    model.modelName = "Fable";
    EXPECT_EQ(title(model), "Week, Fable");
}

}  // namespace
}  // namespace orvane
