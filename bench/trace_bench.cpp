#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"

namespace {

// A Claude transcript tail as the activity sheet hands it in: prompts,
// assistant text, tool calls with results of `resultBytes` each, and every
// `hugeEvery` calls (0: never) a huge result line that is only read raw.
std::vector<std::string> claudeTail(std::size_t bytes, std::size_t resultBytes, int hugeEvery) {
    std::vector<std::string> lines;
    std::size_t total = 0;
    const std::string output(resultBytes, 'o');
    const std::string prose = "Let me look at the failing test and the code it exercises before changing anything. ";
    for (int i = 0; total < bytes; ++i) {
        const std::string id = "toolu_01" + std::to_string(100000 + i);
        const std::string time = "2025-06-01T10:" + std::to_string(10 + i % 50) + ":" + std::to_string(10 + i % 50) + ".512Z";
        const std::string head = R"({"parentUuid":"4f1c2a","isSidechain":false,"userType":"external","cwd":"/home/u/work/app","sessionId":"9b2e","version":"1.0.0","timestamp":")" + time + R"(",)";
        std::string text;
        for (int k = 0; k < 6; ++k) text += prose;
        lines.push_back(head + R"("type":"assistant","message":{"role":"assistant","model":"claude-sonnet","content":[{"type":"text","text":")" + text + R"("}],"usage":{"input_tokens":12,"output_tokens":340}}})");
        lines.push_back(head + R"("type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":")" + id + R"(","name":"Bash","input":{"command":"cd /home/u/work/app && npm test -- --run src/feature.test.ts","description":"Run the tests"}}]}})");
        const bool failed = i % 7 == 0;
        std::string content = hugeEvery > 0 && i % hugeEvery == hugeEvery - 1 ? std::string(300'000, 'x') : output;
        lines.push_back(head + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + id + R"(","type":"tool_result","content":")" + content + R"(","is_error":)" + (failed ? "true" : "false") + "}]}}");
        lines.push_back(head + R"("type":"user","message":{"role":"user","content":"Please also update the changelog and keep the public API unchanged."}})");
        for (std::size_t k = lines.size() - 4; k < lines.size(); ++k) total += lines[k].size() + 1;
    }
    return lines;
}

void BM_ClaudeTraceEvents(benchmark::State& state) {
    const auto lines = claudeTail(2'000'000, static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(orvane::ToolTrace::events(lines, orvane::ToolTrace::Provider::claude));
}
// Results of a few kilobytes with some huge ones; and short results only,
// which pack more calls than the trace keeps into the same 2 MB.
BENCHMARK(BM_ClaudeTraceEvents)->Args({3000, 40})->Args({40, 0})->Unit(benchmark::kMillisecond);

}  // namespace
