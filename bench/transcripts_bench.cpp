#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/activity/transcripts/claude_transcript.hpp"

namespace {

std::string envelope(int n, const std::string& type) {
    return std::string(R"("parentUuid":"5b1c2f0e-9d4a-4c8e-b7a1-)") + std::to_string(100000 + n) +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/dev/src/orvane","sessionId":"0f8e6c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b","version":"1.0.61","gitBranch":"main","type":")" +
           type + R"(","uuid":"a7c3e9d1-4b2f-4e6a-9c8d-)" + std::to_string(200000 + n) +
           R"(","timestamp":"2025-06-01T14:03:27.512Z")";
}

std::string toolCall(int n) {
    static const char* const tools[] = {"Read", "Bash", "Edit", "Grep"};
    static const char* const inputs[] = {
        R"({"file_path":"/home/dev/src/orvane/core/activity/transcripts/claude_transcript.cpp"})",
        R"({"command":"cmake --build build/test --target core_tests -j8 && build/test/tests/core_tests","description":"Build and run the tests"})",
        R"({"file_path":"/home/dev/src/orvane/core/foundation/text.cpp","old_string":"return out;","new_string":"out.shrink_to_fit();\n    return out;"})",
        R"({"pattern":"parseObjectLine","path":"/home/dev/src/orvane/core","output_mode":"content"})",
    };
    return std::string("{") + envelope(n, "assistant") +
           R"(,"message":{"id":"msg_01XyZ","type":"message","role":"assistant","model":"claude-sonnet-4-20250514","content":[{"type":"text","text":"Let me look at how the reader handles this case before changing it."},{"type":"tool_use","id":"toolu_01AbC","name":")" +
           tools[n % 4] + R"(","input":)" + inputs[n % 4] +
           R"(}],"stop_reason":"tool_use","stop_sequence":null,"usage":{"input_tokens":4,"cache_creation_input_tokens":)" +
           std::to_string(300 + n) + R"(,"cache_read_input_tokens":)" + std::to_string(40000 + 150 * n) +
           R"(,"output_tokens":187,"service_tier":"standard"}},"requestId":"req_011CQ"})";
}

std::string toolResult(int n) {
    std::string output;
    for (int i = 0; i < 40; ++i)
        output += "    " + std::to_string(i + 1) + "\\t    const auto value = json::string(*object, \\\"key\\\"); // line\\n";
    return std::string("{") + envelope(n, "user") +
           R"(,"message":{"role":"user","content":[{"tool_use_id":"toolu_01AbC","type":"tool_result","content":")" +
           output + R"(","is_error":false}]},"toolUseResult":{"stdout":"done","stderr":"","interrupted":false}})";
}

std::string userPrompt(int n) {
    return std::string("{") + envelope(n, "user") +
           R"(,"permissionMode":"acceptEdits","message":{"role":"user","content":"Make the transcript reader skip sub-agent lines and add tests for it"}})";
}

// The last 120,000 bytes of a long session, split at line feeds as the
// session controller does: a cut first line, one prompt, then a long run of
// tool calls and results, so the walk goes back almost to the start.
std::vector<std::string> claudeTail() {
    std::string file;
    int n = 0;
    while (file.size() < 55'000) file += toolCall(n) + "\n" + toolResult(n) + "\n", ++n;
    file += userPrompt(n++) + "\n";
    while (file.size() < 170'000) file += toolCall(n) + "\n" + toolResult(n) + "\n", ++n;
    file += toolCall(n);
    const std::string tail = file.substr(file.size() - 120'000);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = tail.find('\n', start);
        lines.push_back(tail.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

void BM_ClaudeTranscriptParse(benchmark::State& state) {
    const std::vector<std::string> lines = claudeTail();
    for (auto _ : state) benchmark::DoNotOptimize(orvane::ClaudeTranscript::parse(lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 120'000);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ClaudeTranscriptParse)->Unit(benchmark::kMicrosecond);

}  // namespace
