#include "core/activity/usage/cost_summary.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane::CostService {
namespace {

// Monday 2025-06-02 00:00 UTC.
constexpr std::int64_t d0 = 20241;
const Date kWeekStart = dateFromSeconds(static_cast<double>(d0) * 86400.0);
const Date kMidweek = dateFromSeconds(secondsSince1970(kWeekStart) + 302'400);
const TimeZone kUtc = TimeZone::utc();
// m1 at 2 (input), 10 (output) and 0.2 (cache read) per million; cache writes
// fall back to the input price.
const PricingTable kPrices{{"m1", {2, 10, 0.2, std::nullopt}}, {"m2", {1, 1, std::nullopt, std::nullopt}}};

// Costs 2.0 + 1.0 + 0.2 + 1.0 with m1.
const TokenUsage kFileA{1'000'000, 100'000, 1'000'000, 500'000};

IndexEntry entry(std::optional<std::string> cwd, Buckets buckets, double mtime = 1, std::string kind = "claude") {
    IndexEntry e;
    e.mtime = mtime;
    e.stats.kind = std::move(kind);
    e.stats.cwd = std::move(cwd);
    e.stats.buckets = std::move(buckets);
    return e;
}

CostSummary run(const Index& index, Date now = kMidweek) { return recompute(index, kPrices, kWeekStart, now, kUtc); }

void expectBreakdown(const CostBreakdown& b, double input, double output, double cacheRead, double cacheWrite) {
    EXPECT_DOUBLE_EQ(b.input, input);
    EXPECT_DOUBLE_EQ(b.output, output);
    EXPECT_DOUBLE_EQ(b.cacheRead, cacheRead);
    EXPECT_DOUBLE_EQ(b.cacheWrite, cacheWrite);
}

TEST(CostRecompute, WeekBucketsByDay) {
    const TokenUsage one{1'000'000, 0, 0, 0};  // 2.0 with m1
    Buckets days{{d0 + 6, "m1", one},
                 {d0 - 1, "m1", one},
                 {d0 - 7, "m1", one},
                 {d0 - 8, "m1", {7'000'000, 0, 0, 0}},
                 {d0 + 7, "m1", {9'000'000, 0, 0, 0}}};
    for (const std::string& key : {std::string("nobar"), std::string("|m1"), std::string("x1|m1"), std::to_string(d0) + "|"})
        days.assign(key, one);
    const Index index{
        {"/t/a.jsonl", entry("/p/app", {{d0, "m1", kFileA}})},
        {"/t/days.jsonl", entry("/p/app", days)},
    };
    const CostSummary s = run(index);
    expectBreakdown(s.week, 4.0, 1.0, 0.2, 1.0);
    expectBreakdown(s.previousWeek, 4.0, 0, 0, 0);
    ASSERT_EQ(s.models.size(), 1u);
    EXPECT_EQ(s.models[0].usage, (TokenUsage{2'000'000, 100'000, 1'000'000, 500'000}));
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].key, "/p/app");
    EXPECT_EQ(s.projects[0].label, "app");
    EXPECT_DOUBLE_EQ(s.projects[0].cost, 6.2);
    EXPECT_EQ(s.sessions.size(), 2u);
}

// A key an index file holds in another form than the scan writes counts as
// it splits, together with the same model's other buckets.
TEST(CostRecompute, KeysKeptAsReadCountAsTheySplit) {
    const TokenUsage one{1'000'000, 0, 0, 0};  // 2.0 with m1, 1.0 with m2
    Buckets buckets{{d0 + 1, "m2", one}, {d0, "m1", one}};
    buckets.assign("+" + std::to_string(d0) + "|m1", one);
    buckets.assign("0" + std::to_string(d0 + 1) + "|m1", one);
    buckets.assign("+" + std::to_string(d0 - 1) + "|m2", one);
    buckets.assign("-0|m1", one);  // day 0: long before either week
    const CostSummary s = run({{"/t/a.jsonl", entry("/p", buckets)}});
    expectBreakdown(s.week, 7.0, 0, 0, 0);
    expectBreakdown(s.previousWeek, 1.0, 0, 0, 0);
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_EQ(s.models[0].key, "m1");
    EXPECT_EQ(s.models[0].usage.input, 3'000'000);
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_DOUBLE_EQ(s.sessions[0].cost, 7.0);
}

TEST(CostRecompute, FileAAloneAndItsProjection) {
    const Index index{{"/t/a.jsonl", entry("/p/app", {{d0, "m1", kFileA}})}};
    const CostSummary s = run(index);
    expectBreakdown(s.week, 2.0, 1.0, 0.2, 1.0);
    ASSERT_TRUE(s.projectedMonthly);
    EXPECT_NEAR(*s.projectedMonthly, 36.0, 1e-9);
    EXPECT_FALSE(run(index, dateFromSeconds(secondsSince1970(kWeekStart) + 3599)).projectedMonthly);
}

TEST(CostRecompute, HiddenFoldersCountNowhereButTaskWorktrees) {
    const Index index{
        {"/t/h.jsonl", entry("/home/u/.hidden/app", {{d0, "m1", kFileA}})},
        {"/t/w.jsonl", entry("/home/u/.orvane-worktrees/app-task", {{d0, "m2", {1'000'000, 0, 0, 0}}})},
    };
    const CostSummary s = run(index);
    expectBreakdown(s.week, 1.0, 0, 0, 0);
    ASSERT_EQ(s.models.size(), 1u);
    EXPECT_EQ(s.models[0].key, "m2");
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].key, "/home/u/.orvane-worktrees/app-task");
    ASSERT_EQ(s.sessions.size(), 1u);

    struct Case {
        const char* cwd;
        bool hidden;
    };
    const Case cases[] = {
        {"/home/u/app", false},
        {"/home/u/.hidden", true},
        {"/home/u/.config/x", true},
        {"/home/u/p/.orvane-worktrees/t", false},
        {"/home/u/.orvane-worktrees", false},
        {"/home/u/.orvane-worktrees/t/.git", true},
        {"/home/u/.hidden/.orvane-worktrees/t", true},
        {"/home/u/.orvane-worktreesx/t", true},
        {"/home/u/a.b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isInHiddenFolder(c.cwd), c.hidden) << c.cwd;
}

TEST(CostRecompute, UnpricedModelsAndFilesWithoutFolder) {
    const Index index{
        {"/t/x/rollout-1.jsonl", entry(std::nullopt,
                                       {{d0, "zz", {5'000'000, 0, 0, 0}},
                                        {d0, "m2", {1'000'000, 0, 0, 0}}},
                                       1, "codex")},
    };
    const CostSummary s = run(index);
    expectBreakdown(s.week, 1.0, 0, 0, 0);
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_EQ(s.models[0].key, "m2");
    EXPECT_TRUE(s.models[0].priced);
    EXPECT_EQ(s.models[1], (CostSlice{"zz", "zz", {5'000'000, 0, 0, 0}, std::nullopt, 0, false, std::nullopt}));
    EXPECT_EQ(s.unpricedModels, std::vector<std::string>{"zz"});
    EXPECT_TRUE(s.projects.empty());
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_EQ(s.sessions[0], (CostSlice{"/t/x/rollout-1.jsonl", "rollout-1.jsonl", {6'000'000, 0, 0, 0},
                                        "rollout-1.jsonl", 1.0, true, "codex"}));
}

TEST(CostRecompute, SessionTitlesAndDetails) {
    IndexEntry titled = entry("/p/app/", {{d0, "m1", kFileA}});
    titled.stats.title = SessionHistory::TitleScan{};
    titled.stats.title->firstPrompt = "Fix the login form";
    IndexEntry blank = entry("/", {{d0, "m1", kFileA}}, 0.5);
    blank.stats.title = SessionHistory::TitleScan{};
    blank.stats.title->firstPrompt = "   ";
    const CostSummary s = run({{"/t/a.jsonl", titled}, {"/t/b.jsonl", blank}});
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[0].label, "Fix the login form");
    EXPECT_EQ(s.sessions[0].detail, "app");
    EXPECT_EQ(s.sessions[1].label, "/");
    EXPECT_EQ(s.sessions[1].detail, "/");
}

TEST(CostRecompute, Orders) {
    // Equal cost: more tokens first, then the smaller key. m3 and m4 are
    // unpriced (cost 0), so only their tokens and names order them.
    const Index index{
        {"/t/a.jsonl", entry("/p/b", {{d0, "m4", {10, 0, 0, 0}}, {d0, "m3", {10, 0, 0, 0}},
                                      {d0, "m5", {20, 0, 0, 0}}})},
        {"/t/b.jsonl", entry("/p/a", {{d0, "m4", {0, 0, 0, 0}}})},
    };
    const CostSummary s = run(index);
    std::vector<std::string> models;
    for (const auto& m : s.models) models.push_back(m.key);
    EXPECT_EQ(models, (std::vector<std::string>{"m5", "m3", "m4"}));
    EXPECT_EQ(s.unpricedModels, models);
    ASSERT_EQ(s.projects.size(), 2u);
    EXPECT_EQ(s.projects[0].key, "/p/b");

    // Sixty transcripts this week: the fifty latest, whatever their cost.
    Index many;
    for (int i = 0; i < 60; ++i) {
        const TokenUsage u{(60 - i) * 1'000'000LL, 0, 0, 0};
        many.emplace("/t/" + std::to_string(i), entry("/p", {{d0, "m2", u}}, 1000.0 + i));
    }
    const CostSummary latest = run(many);
    ASSERT_EQ(latest.sessions.size(), sessionLimit);
    EXPECT_EQ(latest.sessions.front().key, "/t/59");
    EXPECT_EQ(latest.sessions.back().key, "/t/10");

    // At equal times the cost order decides.
    const Index tied{
        {"/t/a", entry("/p", {{d0, "m2", {1, 0, 0, 0}}}, 5)},
        {"/t/b", entry("/p", {{d0, "m2", {2'000'000, 0, 0, 0}}}, 5)},
        {"/t/c", entry("/p", {{d0, "zz", {1, 0, 0, 0}}}, 5)},
    };
    std::vector<std::string> order;
    for (const auto& slice : run(tied).sessions) order.push_back(slice.key);
    EXPECT_EQ(order, (std::vector<std::string>{"/t/b", "/t/a", "/t/c"}));
}

TEST(CostRecompute, OnlyLastWeek) {
    const Index index{{"/t/a.jsonl", entry("/p", {{d0 - 3, "zz", kFileA}, {d0 - 3, "m1", kFileA}})}};
    const CostSummary s = run(index);
    EXPECT_EQ(s.week, CostBreakdown::zero);
    EXPECT_TRUE(s.models.empty() && s.projects.empty() && s.sessions.empty() && s.unpricedModels.empty());
    expectBreakdown(s.previousWeek, 2.0, 1.0, 0.2, 1.0);
}

TEST(CostRecompute, DaysFollowTheZone) {
    // In a zone 12:45 ahead the week starts on Sunday 11:15 UTC; the bucket
    // days are that zone's days.
    const TimeZone chatham = *TimeZone::fromIdentifier("Pacific/Chatham");
    const Date start = dateFromSeconds(static_cast<double>(d0) * 86400.0 - 12 * 3600.0 - 45 * 60.0);
    const Index index{{"/t/a.jsonl", entry("/p", {{d0, "m1", kFileA}, {d0 - 1, "m2", kFileA}})}};
    const CostSummary s = recompute(index, kPrices, start, kMidweek, chatham);
    expectBreakdown(s.week, 2.0, 1.0, 0.2, 1.0);
    EXPECT_GT(s.previousWeek.total(), 0);
}

}  // namespace
}  // namespace orvane::CostService
