#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/agent_tails.hpp"
#include "core/activity/trace/tool_trace.hpp"

namespace {

using orvane::ToolTrace::Provider;

// The activity sheet's 2 MB tail: arguments are the size of each tool
// output and how many turns apart a 300,000-byte output comes (0: never).
template <typename Tail>
void measureTrace(benchmark::State& state, Provider provider, Tail tail) {
    const auto lines = tail(2'000'000, static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(orvane::ToolTrace::events(lines, provider));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2'000'000);
    state.counters["events"] = static_cast<double>(orvane::ToolTrace::events(lines, provider).size());
}

void BM_ClaudeTraceEvents(benchmark::State& state) { measureTrace(state, Provider::claude, benchtails::claudeTail); }
void BM_CodexTraceEvents(benchmark::State& state) { measureTrace(state, Provider::codex, benchtails::codexTail); }
void BM_GeminiTraceEvents(benchmark::State& state) { measureTrace(state, Provider::gemini, benchtails::geminiTail); }
// Outputs of a few kilobytes with some huge ones; and short outputs only,
// which pack many more calls into the same 2 MB.
BENCHMARK(BM_ClaudeTraceEvents)->Args({3000, 40})->Args({40, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodexTraceEvents)->Args({3000, 40})->Args({40, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeminiTraceEvents)->Args({3000, 40})->Args({40, 0})->Unit(benchmark::kMillisecond);

}  // namespace
