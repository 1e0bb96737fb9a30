/*
 * Measures how long it takes to turn the tail of an agent's transcript into feed entries, for
 * three providers. Each benchmark generates its lines first and hands them to one shared routine,
 * so only the conversion is timed. Throughput is reported against the nominal 160,000 bytes, not
 * the summed length of the lines.
 */
#include <benchmark/benchmark.h>

#include "bench/agent_tails.hpp"
#include "core/activity/feed/transcript_feed.hpp"

namespace {

using orvane::TranscriptFeed::Provider;

// One phone feed request: the last 160,000 bytes with tool outputs of 3 KB,
// limit 50.
void measureFeed(benchmark::State& state, Provider provider, const std::vector<std::string>& lines) {
    for (auto _ : state) benchmark::DoNotOptimize(orvane::TranscriptFeed::entries(lines, provider, 50));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 160'000);
    state.counters["lines"] = static_cast<double>(lines.size());
    // One more conversion after the loop, outside the timing, just to count the entries.
    state.counters["entries"] = static_cast<double>(orvane::TranscriptFeed::entries(lines, provider, 50).size());
}

void BM_ClaudeFeed(benchmark::State& state) {
    measureFeed(state, Provider::claude, benchtails::claudeTail(160'000, 3000, 0));
}
void BM_CodexFeed(benchmark::State& state) {
    measureFeed(state, Provider::codex, benchtails::codexTail(160'000, 3000, 0));
}
void BM_GeminiFeed(benchmark::State& state) {
    measureFeed(state, Provider::gemini, benchtails::geminiTail(160'000, 3000, 0));
}
BENCHMARK(BM_ClaudeFeed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodexFeed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeminiFeed)->Unit(benchmark::kMicrosecond);

}  // namespace
