/*
 * Times the price lookup for a model name, the formatting of an amount and the reading of limits
 * from a Codex rollout. The inputs are built before the timed loops, and both lookups search a
 * table from catalogueTable, in which one Claude name sits among generated ones.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/activity/usage/agent_cost.hpp"
#include "core/activity/usage/codex_quota.hpp"

namespace {

orvane::PricingTable catalogueTable(int models) {
    orvane::PricingTable table;
    // The Claude entry comes on top of these, so an argument of 500 makes a table of 501.
    for (int i = 0; i < models; ++i) table.emplace("vendor-model-" + std::to_string(i), orvane::ModelPricing{1, 2});
    table.emplace("claude-sonnet-4-5", orvane::ModelPricing{3, 15});
    return table;
}

// A dated name misses the exact pass and goes through the index and prefixes.
void BM_PricingPrefixLookup(benchmark::State& state) {
    const auto table = catalogueTable(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(orvane::AgentCost::pricing("Claude-Sonnet-4-5-20250929[1m]", table));
}
BENCHMARK(BM_PricingPrefixLookup)->Arg(500)->Arg(3000);

void BM_PricingExactLookup(benchmark::State& state) {
    const auto table = catalogueTable(3000);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::AgentCost::pricing("claude-sonnet-4-5", table));
}
BENCHMARK(BM_PricingExactLookup);

void BM_FormatCurrency(benchmark::State& state) {
    double amount = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::AgentCost::format(amount, "en_US"));
        // A cent more each round, 1234.50 and then 1234.51, so the same amount is not formatted
        // over and over.
        amount += 0.01;
    }
}
BENCHMARK(BM_FormatCurrency);

// The quota service reads the last 96,000 bytes of the newest rollout.
void BM_CodexRolloutTail(benchmark::State& state) {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    const std::string limits =
        R"({"timestamp":"2025-09-20T12:34:56.500Z","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":40,"window_minutes":300,"resets_at":1758400000},"secondary":{"used_percent":7,"window_minutes":10080,"resets_at":1758900000},"plan_type":"plus"}}})";
    // The only line with limits comes first, so a reader working back from the newest line passes
    // all the filler before it.
    lines.push_back(limits);
    while (bytes < 96'000) {
        lines.push_back(R"({"timestamp":"2025-09-20T12:35:00.000Z","type":"response_item","payload":{"type":"message","content":[{"type":"output_text","text":")" +
                        std::string(400, 'x') + R"("}]}})");
        bytes += lines.back().size();
    }
    for (auto _ : state) benchmark::DoNotOptimize(orvane::CodexQuota::parseRollout(lines));
}
BENCHMARK(BM_CodexRolloutTail);

}  // namespace
