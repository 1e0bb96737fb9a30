/*
 * Checks the rules that decide what enters the usage counters: which feature names count, how
 * peaks are raised and which durations are added. The functions take values and return values, so
 * each table row stands alone. Input outside the rules is ignored instead of being adjusted.
 */
#include "core/shell/usage_counters.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Names must match exactly, including case: "settings" counts and "Settings" does not.
TEST(UsageCounters, CountsOnlyTheFixedFeatureNames) {
    for (const char* name : {"settings", "tour", "launcher", "palette", "radar", "config", "quotas", "servers",
                             "shipped", "split", "project_add", "session_close", "notification"}) {
        EXPECT_TRUE(isCountedFeature(name)) << name;
    }
    for (const char* name : {"worktree", "diff", "history", "cost", "welcome", "discover", "worktree_create",
                             "notification_answer", "", "Settings"}) {
        EXPECT_FALSE(isCountedFeature(name)) << name;
    }
}

// A peak changes only when the new value is greater, and an absent key counts as 0. That is why
// zeros on an empty map add no keys, and why other keys pass through untouched.
TEST(UsageCounters, PeaksOnlyRise) {
    const struct {
        const char* name;
        UsageCounts before;
        std::int64_t projects, sessions, panes;
        UsageCounts want;
    } cases[] = {
        {"zeros on empty add nothing", {}, 0, 0, 0, {}},
        {"first values", {}, 2, 3, 4, {{"projects", 2}, {"sessions", 3}, {"panes", 4}}},
        {"only the greater replace",
         {{"projects", 2}, {"sessions", 3}, {"panes", 4}}, 1, 5, 4,
         {{"projects", 2}, {"sessions", 5}, {"panes", 4}}},
        {"an absent key joins above 0 only", {{"projects", 1}}, 0, 0, 1, {{"projects", 1}, {"panes", 1}}},
        {"other keys stay", {{"other", 9}}, 1, 0, 0, {{"other", 9}, {"projects", 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raisedPeaks(c.before, c.projects, c.sessions, c.panes), c.want) << c.name;
    }
}

// Both limits are exclusive: active time must lie between 0 and 14,400 seconds (4 hours), session
// time between 0 and 2,592,000 (30 days). A value outside is dropped, not cut down to the limit,
// so 18,000 adds no active time but counts in full for the session.
TEST(UsageCounters, DropsDurationsOutsideTheirBounds) {
    const struct {
        double elapsed;
        std::optional<double> active, session;
    } cases[] = {
        {10, 10, 10},
        {10'800, 10'800, 10'800},
        {14'399.5, 14'399.5, 14'399.5},
        {14'400, std::nullopt, 14'400},
        {18'000, std::nullopt, 18'000},
        {2'591'999, std::nullopt, 2'591'999},
        {2'592'000, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {-5, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeSecondsToAdd(c.elapsed), c.active) << c.elapsed;
        EXPECT_EQ(sessionSecondsToAdd(c.elapsed), c.session) << c.elapsed;
    }
}

}  // namespace
}  // namespace orvane
