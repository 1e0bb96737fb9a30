// Transcript tails of the three agents for the trace and feed benchmarks:
// a session file built turn by turn until it holds `bytes`, then cut to its
// last `bytes` and split at line feeds as the application hands them over
// (so the first line is usually a fragment). `hugeEvery` turns (0: never)
// carry a tool output of 300,000 bytes, which is only ever read raw.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace benchtails {

// Cuts the end off `file` and splits it. For "a\nbc\nd\n" and 4 bytes the tail is "c\nd\n", which
// gives "c", "d" and "": the first is a fragment, and the empty last one comes from the closing
// line feed. A file no longer than `bytes` is split whole, and an empty one gives a single empty
// line.
inline std::vector<std::string> lastLines(const std::string& file, std::size_t bytes) {
    const std::string tail = file.size() > bytes ? file.substr(file.size() - bytes) : file;
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = tail.find('\n', start);
        // On the last piece `end` is npos, so the count is far too large and substr stops at the
        // end of the tail. `start` may equal the tail's size, which substr accepts and answers
        // with an empty string.
        lines.push_back(tail.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Turns a count of seconds into a time stamp: 75 gives minute 1 and second 15, so
// "2025-06-01T10:01:15.512Z". The hour is fixed, so the stamps start over at n = 3600. `n` must
// not be negative.
inline std::string clock(int n) {
    const int minute = n / 60 % 60, second = n % 60;
    return "2025-06-01T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":" +
           std::string(second < 10 ? "0" : "") + std::to_string(second) + ".512Z";
}

// Escaped output text of `bytes` bytes, as a JSON string body.
inline std::string outputText(std::size_t bytes) {
    // Only whole lines are added, so the text can pass `bytes` by less than one line and no escape
    // is cut in half. The doubled backslashes leave JSON escapes in the text, not real tabs or
    // line feeds, so it can sit inside a one-line record.
    std::string out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "    " + std::to_string(i + 1) + "\\t    const auto value = json::string(*object, \\\"key\\\");\\n";
    return out;
}

inline std::vector<std::string> claudeTail(std::size_t bytes, std::size_t outputBytes, int hugeEvery) {
    std::string file;
    const std::string output = outputText(outputBytes);
    // The extra 1000 bytes make the file longer than `bytes`, so lastLines really cuts. Each turn
    // adds four lines: the request, the tool call, its result and a closing message. All four
    // share `head`, and so one uuid and one time stamp.
    for (int n = 0; file.size() < bytes + 1000; ++n) {
        const std::string head = R"({"parentUuid":"4f1c2a","isSidechain":false,"userType":"external","cwd":"/home/dev/app","sessionId":"9b2e","version":"1.0.61","uuid":"a7c3-)" +
                                 std::to_string(n) + R"(","timestamp":")" + clock(n) + R"(",)";
        // Ties the tool call to its result; turn 3 gets "toolu_01100003". Adding 100000 keeps the
        // ids equally long for the first 900,000 turns.
        const std::string id = "toolu_01" + std::to_string(100000 + n);
        // With hugeEvery at 5, turns 4, 9 and 14 are huge. The test for > 0 comes first, so 0
        // never reaches the modulo.
        const bool huge = hugeEvery > 0 && n % hugeEvery == hugeEvery - 1;
        // The "\n" stands outside the raw literal, so it is a real line feed that ends the record.
        file += head + R"("type":"user","message":{"role":"user","content":"Please make the failing parser test pass and keep the public API unchanged."}})" "\n";
        file += head + R"("type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4","content":[{"type":"text","text":"Let me look at the failing test and the code it exercises before changing anything."},{"type":"tool_use","id":")" +
                id + R"(","name":"Bash","input":{"command":"cd /home/dev/app && npm test -- --run src/parser.test.ts","description":"Run the tests"}}]},"usage":{"input_tokens":12,"output_tokens":340}})" "\n";
        // The huge output is a run of one letter and needs no escaping. Turns 0, 7, 14 and so on
        // are marked as errors, whatever their size.
        file += head + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + id +
                R"(","type":"tool_result","content":")" + (huge ? std::string(300'000, 'x') : output) +
                R"(","is_error":)" + (n % 7 == 0 ? "true" : "false") + "}]}}\n";
        file += head + R"("type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"The test fails because the reader does not skip sub-agent lines. I will fix the guard and rerun it."}]}})" "\n";
    }
    return lastLines(file, bytes);
}

inline std::vector<std::string> codexTail(std::size_t bytes, std::size_t outputBytes, int hugeEvery) {
    std::string file;
    const std::string output = outputText(outputBytes);
    // Seven lines a turn here, all with the time stamp in `head`; the stopping rule is the same as
    // in the function above.
    for (int n = 0; file.size() < bytes + 1000; ++n) {
        const std::string head = R"({"timestamp":")" + clock(n) + R"(","type":)";
        const std::string id = "call_" + std::to_string(100000 + n);
        const bool huge = hugeEvery > 0 && n % hugeEvery == hugeEvery - 1;
        file += head + R"("event_msg","payload":{"type":"user_message","message":"Make the failing parser test pass and keep the public API unchanged.","images":[]}})" "\n";
        file += head + R"("response_item","payload":{"type":"reasoning","summary":[{"type":"summary_text","text":"**Checking the build** I need to look at the failing target first."}],"encrypted_content":"gAAAAABo"}})" "\n";
        // `arguments` is a JSON object written as a string, hence the escaped quotes inside it.
        file += head + R"("response_item","payload":{"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"cmake --build build -j8 && ctest\"],\"workdir\":\"/home/dev/app\"}","call_id":")" +
                id + R"("}})" "\n";
        file += head + R"("response_item","payload":{"type":"function_call_output","call_id":")" + id +
                R"(","output":"{\"output\":\")" + (huge ? std::string(300'000, 'x') : output) +
                R"(\",\"metadata\":{\"exit_code\":)" + (n % 7 == 0 ? "1" : "0") + R"(,\"duration_seconds\":3.9}}"}})" "\n";
        // The added "p" gives the patch an id of its own, "call_100003p" beside the shell call's
        // "call_100003". Each \n inside the raw literal stays a two-character escape, which keeps
        // the whole patch on one line.
        file += head + R"("response_item","payload":{"type":"custom_tool_call","status":"completed","call_id":")" + id +
                R"(p","name":"apply_patch","input":"*** Begin Patch\n*** Update File: src/parser.ts\n@@\n-  if (line.isSidechain) return\n+  if (line.isSidechain === true) return\n*** End Patch\n"}})" "\n";
        file += head + R"("event_msg","payload":{"type":"agent_message","message":"Build passes now; moving on to the remaining test failures in the parser."}})" "\n";
        // The token figures are the same on every turn and do not grow with the transcript.
        file += head + R"("event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":100000,"cached_input_tokens":90000,"output_tokens":5000,"total_tokens":105000},"model_context_window":272000}}})" "\n";
    }
    return lastLines(file, bytes);
}

inline std::vector<std::string> geminiTail(std::size_t bytes, std::size_t outputBytes, int hugeEvery) {
    std::string file;
    const std::string output = outputText(outputBytes);
    // Only two lines a turn: the request, and a reply that carries its tool call and the result
    // together. A huge output therefore makes the reply line itself huge.
    for (int n = 0; file.size() < bytes + 1000; ++n) {
        const std::string id = std::to_string(100000 + n);
        const bool huge = hugeEvery > 0 && n % hugeEvery == hugeEvery - 1;
        file += R"({"id":"u)" + id + R"(","timestamp":")" + clock(n) +
                R"(","type":"user","content":[{"text":"Make the failing parser test pass and keep the public API unchanged."}]})" "\n";
        // The reply is stamped one second after its request, which is also the stamp of the next
        // turn's request; the tool call inside it keeps the request's time.
        file += R"({"id":"g)" + id + R"(","timestamp":")" + clock(n + 1) +
                R"(","type":"gemini","content":"I will read the parser and then run the tests to see which cases fail.","thoughts":[{"subject":"Planning","description":"Look at the reader first, then the fixtures."}],"tokens":{"input":30000,"output":220,"cached":28000,"total":30310},"model":"gemini-2.5-pro","toolCalls":[{"id":"run_shell_command-)" +
                id + R"(","name":"run_shell_command","args":{"command":"npm test -- --run src/parser.test.ts"},"result":[{"functionResponse":{"id":"run_shell_command","name":"run_shell_command","response":{"output":")" +
                (huge ? std::string(300'000, 'x') : output) + R"("}}}],"status":")" + (n % 7 == 0 ? "error" : "success") +
                R"(","timestamp":")" + clock(n) + R"("}]})" "\n";
    }
    return lastLines(file, bytes);
}

}  // namespace benchtails
