/*
 * Measures how long the Claude, Codex and Gemini transcript parsers take over the tail of a long
 * session. For each format a builder writes JSON lines in memory: tool traffic up to about 55,000
 * bytes, one prompt, then more traffic up to about 170,000. The last 120,000 bytes of that, cut
 * into lines, go to measureTail, which times the parser alone. The text comes from constants and
 * counters, so every run parses the same bytes.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/agent_tails.hpp"
#include "core/activity/transcripts/claude_transcript.hpp"
#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"

namespace {

// The last 120,000 bytes of a file split at line feeds, as the session
// controller hands them over: the first piece is usually a fragment.
std::vector<std::string> lastLines(const std::string& file) { return benchtails::lastLines(file, 120'000); }

// One transcript tick over a 120,000-byte tail.
template <typename Parse>
void measureTail(benchmark::State& state, const std::vector<std::string>& lines, Parse parse) {
    // The lines are built before this loop, so only the parse is timed. DoNotOptimize keeps the
    // result in use; without it the compiler could drop work whose outcome nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(parse(lines));
    // The size of the window stands in for the sum of the line lengths: 1,000 iterations report
    // 120,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 120'000);
    state.counters["lines"] = static_cast<double>(lines.size());
}

// The fields shared by Claude lines, without the braces: the caller writes the opening one before
// and its own fields, led by a comma, after. Adding n to 100000 and 200000 keeps both ids at six
// digits, so the length of a line does not drift with n; n = 7 gives 100007 and 200007.
std::string envelope(int n, const std::string& type) {
    return std::string(R"("parentUuid":"5b1c2f0e-9d4a-4c8e-b7a1-)") + std::to_string(100000 + n) +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/dev/src/orvane","sessionId":"0f8e6c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b","version":"1.0.61","gitBranch":"main","type":")" +
           type + R"(","uuid":"a7c3e9d1-4b2f-4e6a-9c8d-)" + std::to_string(200000 + n) +
           R"(","timestamp":"2025-06-01T14:03:27.512Z")";
}

// Rotates through four tools. The two arrays are parallel and must stay in the same order, as n %
// 4 picks from both: n = 6 gives Edit with the old_string input. Each input is already a JSON
// object and goes in unquoted.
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
    // Tabs, quotes and line ends are written as JSON escapes, so the whole output stays on one
    // line of the file. A real line feed here would cut the record in two when the tail is split.
    for (int i = 0; i < 40; ++i)
        output += "    " + std::to_string(i + 1) + "\\t    const auto value = json::string(*object, \\\"key\\\"); // line\\n";
    // The id is the one that toolCall writes, so a result can be matched to a call; all pairs
    // share it.
    return std::string("{") + envelope(n, "user") +
           R"(,"message":{"role":"user","content":[{"tool_use_id":"toolu_01AbC","type":"tool_result","content":")" +
           output + R"(","is_error":false}]},"toolUseResult":{"stdout":"done","stderr":"","interrupted":false}})";
}

// Has the same type as a tool result; what sets the prompt apart is content that is a plain string
// and not an array of blocks.
std::string userPrompt(int n) {
    return std::string("{") + envelope(n, "user") +
           R"(,"permissionMode":"acceptEdits","message":{"role":"user","content":"Make the transcript reader skip sub-agent lines and add tests for it"}})";
}

// The last 120,000 bytes of a long session, split at line feeds as the
// session controller does: a cut first line, one prompt, then a long run of
// tool calls and results, so the walk goes back almost to the start.
std::vector<std::string> claudeTail() {
    std::string file;
    // Runs on across the prompt, so a call shares its number only with its own result.
    int n = 0;
    while (file.size() < 55'000) file += toolCall(n) + "\n" + toolResult(n) + "\n", ++n;
    // The file ends at 170,000 bytes or more, so the window opens at 50,000 or later. Placing the
    // prompt past 55,000 leaves roughly 5,000 bytes for the last round to overshoot; longer lines
    // would need a wider gap to keep the prompt inside the window.
    file += userPrompt(n++) + "\n";
    while (file.size() < 170'000) file += toolCall(n) + "\n" + toolResult(n) + "\n", ++n;
    // The session ends in a call without a result, and without a line feed.
    file += toolCall(n);
    return lastLines(file);
}

// The tail is a temporary that lives until measureTail returns, so the reference taken there holds
// for the whole loop.
void BM_ClaudeTranscriptParse(benchmark::State& state) { measureTail(state, claudeTail(), orvane::ClaudeTranscript::parse); }
BENCHMARK(BM_ClaudeTranscriptParse)->Unit(benchmark::kMicrosecond);

// The payload argument is a fragment: it starts with the value for the open "type" key, goes on
// with the "payload" key, and the last brace closes the event. The minute stays within 10 to 59
// and thus at two digits; n = 73 gives 33.
std::string codexEvent(int n, const std::string& payload) {
    return R"({"timestamp":"2025-09-12T10:)" + std::to_string(10 + n % 50) + R"(:00.000Z","type":)" + payload + "}";
}

// A long Codex turn: one prompt early in the window, then shell calls, their
// output, reasoning, progress messages and token counts.
std::vector<std::string> codexTail() {
    std::string output;
    for (int i = 0; i < 30; ++i) output += "src/core/module_" + std::to_string(i) + ".cpp: 120 lines changed\\n";
    std::string file;
    int n = 0;
    // One step is five lines with the same n, which also forms the call_id that ties the shell
    // call to its output.
    const auto step = [&] {
        file += codexEvent(n, R"("response_item","payload":{"type":"reasoning","summary":[{"type":"summary_text","text":"**Checking the build** I need to look at the failing target first."}],"encrypted_content":"gAAAAABo"})") + "\n";
        file += codexEvent(n, R"("response_item","payload":{"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"cmake --build build -j8\"]}","call_id":"call_)" + std::to_string(n) + R"("})") + "\n";
        file += codexEvent(n, R"("response_item","payload":{"type":"function_call_output","call_id":"call_)" + std::to_string(n) + R"(","output":"{\"output\":\")" + output + R"(\",\"metadata\":{\"exit_code\":0}}"})") + "\n";
        file += codexEvent(n, R"("event_msg","payload":{"type":"agent_message","phase":"commentary","message":"Build passes now; moving on to the remaining test failures in the parser."})") + "\n";
        file += codexEvent(n, R"("event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)" + std::to_string(100000 + n) + R"(,"cached_input_tokens":90000,"output_tokens":5000,"reasoning_output_tokens":2000,"total_tokens":105000},"last_token_usage":{"input_tokens":)" + std::to_string(40000 + n) + R"(,"cached_input_tokens":38000,"output_tokens":600,"reasoning_output_tokens":200,"total_tokens":40600},"model_context_window":272000},"rate_limits":{"primary":{"used_percent":12.0,"window_minutes":300}}})") + "\n";
        ++n;
    };
    while (file.size() < 55'000) step();
    // These three lines open the turn: its settings with the model, the prompt, and the start of
    // the task. They leave n alone and so carry the same minute as the step that follows.
    file += codexEvent(n, R"("turn_context","payload":{"cwd":"/home/dev/src/orvane","approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write"},"model":"gpt-5-codex","effort":"medium","summary":"auto"})") + "\n";
    file += codexEvent(n, R"("event_msg","payload":{"type":"user_message","message":"Make the reader skip sub-agent lines and add tests for it","images":[]})") + "\n";
    file += codexEvent(n, R"("event_msg","payload":{"type":"task_started","model_context_window":272000})") + "\n";
    while (file.size() < 170'000) step();
    return lastLines(file);
}

void BM_CodexTranscriptParse(benchmark::State& state) { measureTail(state, codexTail(), orvane::CodexTranscript::parse); }
BENCHMARK(BM_CodexTranscriptParse)->Unit(benchmark::kMicrosecond);

// A long Gemini turn: one prompt early in the window, then model messages
// with finished tool calls, so every model line up to the prompt is decoded.
std::vector<std::string> geminiTail() {
    std::string file;
    int n = 0;
    const auto step = [&] {
        // A step is a single line here, since the call and its result travel in the same message.
        file += R"({"id":"g)" + std::to_string(n) + R"(","timestamp":"2025-06-01T10:00:05.000Z","type":"gemini","content":"I will read the parser and then run the tests to see which cases fail.","thoughts":[{"subject":"Planning","description":"Look at the reader first, then the fixtures.","timestamp":"2025-06-01T10:00:04.000Z"}],"tokens":{"input":)" +
                std::to_string(30000 + n) + R"(,"output":220,"cached":28000,"thoughts":90,"tool":0,"total":30310},"model":"gemini-2.5-pro","toolCalls":[{"id":"read_file-)" +
                std::to_string(n) + R"(","name":"read_file","args":{"absolute_path":"/home/dev/src/orvane/core/activity/transcripts/gemini_transcript.cpp"},"result":[{"functionResponse":{"id":"read_file","name":"read_file","response":{"output":")" +
                std::string(600, 'x') + R"("}}}],"status":"success","timestamp":"2025-06-01T10:00:06.000Z"}]})" + "\n";
        ++n;
    };
    while (file.size() < 55'000) step();
    // User content is an array of parts, while the model lines above hold a plain string.
    file += R"({"id":"u1","timestamp":"2025-06-01T10:00:00.000Z","type":"user","content":[{"text":"Make the reader skip sub-agent lines and add tests for it"}]})" "\n";
    while (file.size() < 170'000) step();
    return lastLines(file);
}

void BM_GeminiTranscriptParse(benchmark::State& state) { measureTail(state, geminiTail(), orvane::GeminiTranscript::parse); }
BENCHMARK(BM_GeminiTranscriptParse)->Unit(benchmark::kMicrosecond);

}  // namespace
