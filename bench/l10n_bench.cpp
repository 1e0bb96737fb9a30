#include <benchmark/benchmark.h>

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace {

// Every view evaluation looks its texts up: one hash look-up and a copy.
void BM_L10nLookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvane::L10n::t("settings.notif.waitingDesc"));
}
BENCHMARK(BM_L10nLookup);

// A language without its own table pays the second look-up in English.
void BM_L10nLookupFallback(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::L10n::t(orvane::AppLanguage::de, "settings.notif.waitingDesc"));
    }
}
BENCHMARK(BM_L10nLookupFallback);

void BM_L10nPlural(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvane::L10n::plural("worktrees.count", 12));
}
BENCHMARK(BM_L10nPlural);

void BM_FormatText(benchmark::State& state) {
    const std::string pattern = orvane::L10n::t("pane.contextHelp");
    for (auto _ : state) benchmark::DoNotOptimize(orvane::formatText(pattern, {"112k", "160k", "200k"}));
}
BENCHMARK(BM_FormatText);

}  // namespace
