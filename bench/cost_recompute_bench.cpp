// The cost panel's recompute: one pass over the whole index with the price
// lookups memoised. Target: 5,000 entries of 20 buckets each in under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/activity/usage/cost_summary.hpp"

namespace {

using namespace orvane;

// Monday 2025-06-02 00:00 UTC.
constexpr std::int64_t kD0 = 20241;

CostService::Index makeIndex(int entries, int buckets) {
    const char* models[] = {"claude-sonnet-4-5-20250929", "claude-opus-4-1", "gpt-5-codex", "gemini-2.5-pro",
                            "claude-haiku-4-5", "unpriced-local-model"};
    CostService::Index index;
    for (int e = 0; e < entries; ++e) {
        CostService::IndexEntry entry;
        entry.mtime = 1'749'000'000.0 + e;
        entry.stats.kind = e % 3 == 0 ? "codex" : "claude";
        entry.stats.cwd = "/home/u/code/project-" + std::to_string(e % 40);
        entry.stats.title = SessionHistory::TitleScan{};
        entry.stats.title->firstPrompt = "Make the build faster for entry " + std::to_string(e);
        for (int b = 0; b < buckets; ++b) {
            // Days from two weeks back to this Sunday, a few models per file.
            const std::int64_t day = kD0 - 7 + (b % 14);
            entry.stats.buckets.add(day, models[(e + b / 14) % 6], {1000 + b, 200, 50'000, 3000});
        }
        index.emplace("/home/u/.claude/projects/p" + std::to_string(e % 40) + "/" + std::to_string(e) + ".jsonl",
                      std::move(entry));
    }
    return index;
}

PricingTable makeTable() {
    PricingTable table;
    // A catalogue of some size, so a lookup is not free.
    for (int i = 0; i < 2000; ++i) table.emplace("vendor/model-" + std::to_string(i), ModelPricing{1, 2});
    table.emplace("claude-sonnet-4-5", ModelPricing{3, 15, 0.3, 3.75});
    table.emplace("claude-opus-4-1", ModelPricing{15, 75, 1.5, 18.75});
    table.emplace("claude-haiku-4-5", ModelPricing{1, 5, 0.1, 1.25});
    table.emplace("gpt-5-codex", ModelPricing{1.25, 10, 0.125, std::nullopt});
    table.emplace("gemini-2.5-pro", ModelPricing{1.25, 10, 0.31, std::nullopt});
    return table;
}

void BM_CostRecompute(benchmark::State& state) {
    const auto index = makeIndex(static_cast<int>(state.range(0)), 20);
    const auto table = makeTable();
    const Date weekStart = dateFromSeconds(static_cast<double>(kD0) * 86400.0);
    const Date now = dateFromSeconds(secondsSince1970(weekStart) + 302'400);
    const TimeZone utc = TimeZone::utc();
    for (auto _ : state) benchmark::DoNotOptimize(CostService::recompute(index, table, weekStart, now, utc));
}
BENCHMARK(BM_CostRecompute)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
