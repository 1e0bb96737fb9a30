/*
 * Feeds invented Codex session lines to ToolTrace::events and compares the tool events that come
 * out. Small builders nest the JSON: a call or an output becomes the payload of a rollout line,
 * and a list of lines goes through codex(). A call opens an event, and an output with the same
 * call id later settles its success, duration and error, so the tests put the call first. Lines
 * that are broken or very long are searched as raw text instead, which has tests of its own near
 * the end.
 */
#include "core/activity/trace/codex_trace_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"
#include "tests/core/activity/trace/trace_test_support.hpp"

namespace orvane {

namespace {

using namespace tracetest;

// The payload is pasted in as it stands, so it has to be JSON already. Leaving out its last brace
// is a way to get a broken line.
std::string rollout(int second, const std::string& payload) {
    return R"({"timestamp":")" + at(second) + R"(","type":"response_item","payload":)" + payload + "}";
}
// The fields text brings its own leading comma, or is empty for a call with nothing but an id.
std::string functionCall(const std::string& id, const std::string& fields) {
    return R"({"type":"function_call","call_id":")" + id + "\"" + fields + "}";
}
// outputJson is a complete JSON value. Where a tool's output is itself JSON inside a string, the
// inner quotes need a backslash.
std::string output(const std::string& id, const std::string& outputJson) {
    return R"({"type":"function_call_output","call_id":")" + id + R"(","output":)" + outputJson + "}";
}

std::vector<ToolEvent> codex(const std::vector<std::string>& lines) {
    return ToolTrace::events(lines, ToolTrace::Provider::codex);
}

TEST(ToolTraceCodex, PairsCallsWithOutputs) {
    auto events = codex({
        rollout(1, R"({"type":"message","role":"user","content":[{"type":"input_text","text":"hi"}]})"),
        rollout(2, functionCall("call_1", R"(,"name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"cargo test\"]}")")),
        rollout(6, output("call_1", R"("{\"output\":\"ok\",\"metadata\":{\"exit_code\":0,\"duration_seconds\":3.9}}")")),
        // Output of a call that is not among the lines.
        rollout(7, output("call_0", R"("exited with code 1")")),
    });
    // The user message makes no event, and an output without its call is dropped.
    ASSERT_EQ(events.size(), 1u);
    // The duration is the distance between the two timestamps, 6 - 2 = 4.0 seconds, and not the
    // 3.9 that the output reports.
    EXPECT_EQ(events[0], (ToolEvent{.id = "call_1", .name = "shell", .category = ToolCategory::execute,
                                    .target = "bash -lc cargo test", .timestamp = secondsAt(2), .isSidechain = false,
                                    .succeeded = true, .durationSeconds = 4.0, .error = std::nullopt}));
}

TEST(ToolTraceCodex, NamesAndTargets) {
    // The doubled backslash leaves a JSON escape in the text, which becomes a real line feed when
    // the line is parsed.
    const std::string longPatch = "*** Begin Patch\\n" + std::string(400, 'p');
    struct Case { const char* name; std::string payload; std::string tool; ToolCategory category; std::optional<std::string> target; };
    // Targets are folded to one line and cut at 300 characters: "*** Begin Patch " is 16, so 284
    // of the p's fit before the ellipsis. The order of keys in the object does not decide the
    // target, as path wins over an explanation written before it. A command field on the payload
    // comes before the arguments, and an empty command array gives no target instead of falling
    // back to them.
    const Case cases[] = {
        {"no name is a shell", functionCall("c", R"(,"arguments":"{\"cmd\":\"ls -la\"}")"), "shell",
         ToolCategory::execute, "ls -la"},
        {"patch names the file", R"({"type":"custom_tool_call","call_id":"c","name":"apply_patch","input":"*** Begin Patch\n*** Add File: src/new.rs\n+fn main() {}\n*** End Patch"})",
         "apply_patch", ToolCategory::edit, "src/new.rs"},
        {"earliest header wins", R"({"type":"custom_tool_call","call_id":"c","name":"apply_patch","input":"*** Update File: a.py\n*** Add File: b.py\n"})",
         "apply_patch", ToolCategory::edit, "a.py"},
        {"patch in the arguments", functionCall("c", R"(,"name":"apply_patch","arguments":"{\"input\":\"*** Delete File: old.txt\\n\"}")"),
         "apply_patch", ToolCategory::edit, "old.txt"},
        {"patch without a file", R"({"type":"custom_tool_call","call_id":"c","name":"apply_patch","input":")" + longPatch + "\"}",
         "apply_patch", ToolCategory::edit, "*** Begin Patch " + std::string(284, 'p') + kEllipsis},
        {"argument keys in order", functionCall("c", R"(,"name":"read_file","arguments":"{\"explanation\":\"why\",\"path\":\"src/lib.rs\",\"cmd\":\" \"}")"),
         "read_file", ToolCategory::read, "src/lib.rs"},
        {"arguments not JSON", functionCall("c", R"(,"name":"exec_command","arguments":"ls\n-la")"), "exec_command",
         ToolCategory::execute, "ls -la"},
        {"arguments without a known key", functionCall("c", R"(,"name":"update_plan","arguments":"{\"plan\":[]}")"),
         "update_plan", ToolCategory::todo, std::nullopt},
        {"local shell command", R"({"type":"local_shell_call","call_id":"c","command":["git","status"],"arguments":"{\"cmd\":\"x\"}"})",
         "shell", ToolCategory::execute, "git status"},
        {"empty command array ends the search", R"({"type":"local_shell_call","call_id":"c","command":[],"arguments":"{\"cmd\":\"x\"}"})",
         "shell", ToolCategory::execute, std::nullopt},
        {"id when call_id is missing", R"({"type":"function_call","id":"c","name":"wait"})", "wait", ToolCategory::execute,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A call without an output still makes an event, so one line is enough here.
        auto events = codex({rollout(1, c.payload)});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].id, "c") << c.name;
        EXPECT_EQ(events[0].name, c.tool) << c.name;
        EXPECT_EQ(events[0].category, c.category) << c.name;
        EXPECT_EQ(events[0].target, c.target) << c.name;
    }
}

TEST(ToolTraceCodex, Outcomes) {
    // Pushes the exit marker past the first 400 characters of the output, where it no longer
    // counts.
    const std::string late = std::string(400, 'o');
    struct Case { const char* name; std::string output; bool succeeded; std::optional<std::string> error; };
    // Output that is JSON is judged by a numeric metadata.exit_code: the text "1" does not count,
    // nor does a marker inside its output field. Other text is judged by "exited with code" and
    // digits, provided they come before the "Output:" line, because what follows is the command's
    // own text. On failure the error is the text after that line, or the whole text if there is no
    // such line. When nothing follows it, the error is absent.
    const Case cases[] = {
        {"json exit 0", R"("{\"output\":\"fine\",\"metadata\":{\"exit_code\":0}}")", true, std::nullopt},
        {"json exit 2", R"("{\"output\":\"error: no\\n  such file\",\"metadata\":{\"exit_code\":2}}")", false,
         "error: no such file"},
        {"json exit 2 without output", R"("{\"metadata\":{\"exit_code\":2}}")", false,
         R"({"metadata":{"exit_code":2}})"},
        {"json without metadata", R"("{\"output\":\"exited with code 1\"}")", true, std::nullopt},
        {"json exit code as text", R"("{\"metadata\":{\"exit_code\":\"1\"}}")", true, std::nullopt},
        {"shell run failed", R"("Exit code: 1\nexited with code 1\nOutput:\nerror[E0308]: mismatched types\n")", false,
         "error[E0308]: mismatched types"},
        {"shell run failed without output line", R"("exited with code 12 after 3s")", false, "exited with code 12 after 3s"},
        {"shell run exit 0", R"("exited with code 0\nOutput:\nok")", true, std::nullopt},
        {"marker after the output line", R"("ok\nOutput:\nexited with code 1")", true, std::nullopt},
        {"marker past 400 characters", "\"" + late + R"(exited with code 1")", true, std::nullopt},
        {"no digits", R"("exited with code -1")", true, std::nullopt},
        {"object with content", R"({"content":"exited with code 3\nOutput:\n\n"})", false, std::nullopt},
        {"number output", "7", true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto events = codex({rollout(1, functionCall("c", R"(,"name":"shell")")), rollout(2, output("c", c.output))});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].succeeded, c.succeeded) << c.name;
        EXPECT_EQ(events[0].error, c.error) << c.name;
    }
    // A missing output counts as success.
    auto bare = codex({rollout(1, functionCall("c", "")), rollout(2, R"({"type":"custom_tool_call_output","call_id":"c"})")});
    // The kinds need not match: a function_call is settled by a custom_tool_call_output, because
    // the call id alone pairs them.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].succeeded, true);
}

TEST(ToolTraceCodex, WebSearches) {
    auto events = codex({
        rollout(1, R"({"type":"web_search_call","id":"ws_1","status":"completed","action":{"type":"search","query":"simdjson\nondemand"}})"),
        rollout(2, R"({"type":"web_search_call","id":"ws_2","status":"failed"})"),
        rollout(3, R"({"type":"web_search_call","call_id":"ws_3"})"),
        rollout(4, R"({"type":"web_search_call","status":"completed"})"),
    });
    // Four searches give three events, as the last has neither an id nor a call_id.
    ASSERT_EQ(events.size(), 3u);
    // A search carries its own outcome and has no output line, so there is no second time to
    // measure a duration from.
    EXPECT_EQ(events[0], (ToolEvent{.id = "ws_1", .name = "web_search", .category = ToolCategory::web,
                                    .target = "simdjson ondemand", .timestamp = secondsAt(1), .isSidechain = false,
                                    .succeeded = true, .durationSeconds = std::nullopt, .error = std::nullopt}));
    EXPECT_EQ(events[1].succeeded, false);
    EXPECT_EQ(events[2].id, "ws_3");
    // Without a status the search counts as successful; "failed" above does not.
    EXPECT_EQ(events[2].succeeded, true);
}

TEST(ToolTraceCodex, ReadsTheLineWhenThereIsNoPayload) {
    // The first line has no payload and the second has one that is a string, not an object. In
    // both cases the fields are taken from the line itself.
    auto events = codex({
        R"({"type":"function_call","call_id":"c","name":"shell","arguments":"{\"command\":[\"ls\"]}","timestamp":")" + at(1) + "\"}",
        R"({"payload":"text","type":"function_call_output","call_id":"c","output":"exited with code 4"})",
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "ls");
    // The output line has no timestamp, yet its exit code still settles the call.
    EXPECT_EQ(events[0].succeeded, false);
}

// The two calls reach the raw search by different ways. The payload of c1 lacks its closing brace,
// so the line is short but not valid JSON; the line of c2 is well formed but too long.
TEST(ToolTraceCodex, BrokenAndHugeLinesReadRaw) {
    const std::string filler(300'000, 'f');
    // Raw text only finds a target written as a plain field, not one inside
    // the escaped "arguments" text.
    const std::string brokenCall = rollout(1, R"({"type":"custom_tool_call","name":"shell","arguments":"{\"cmd\":\"x\"}","input":"npm\ntest","call_id":"c1")");
    const std::string hugePatch = rollout(2, R"({"type":"custom_tool_call","name":"apply_patch","call_id":"c2","input":"*** Begin Patch\n*** Update File: app/main.py\n)" + filler + "\"}");
    // Guards the test itself: if the limit were raised above this size, the line would be parsed
    // normally and the raw search would go untested for it.
    ASSERT_GT(hugePatch.size(), ToolTrace::hugeLineBytes);
    struct Case { const char* name; std::string output; bool succeeded; };
    // The plain marker is tried first, then the escaped exit_code, which is found even behind
    // 300,000 characters. In the third case two blanks follow "code", so no digit stands where one
    // is expected; the search moves on to exit_code 0 and reports success.
    const Case cases[] = {
        {"exit code in the text", R"("exited with code 127\nOutput:\n)" + filler + "\"", false},
        {"escaped json exit code", R"("{\"output\":\")" + filler + R"(\",\"metadata\":{\"exit_code\":1}}")", false},
        {"blank before the digits, then json", R"("exited with code  1, {\"exit_code\":0}")" + filler, true},
        {"neither marker", "\"" + filler + "\"", true},
    };
    for (const auto& c : cases) {
        // Both calls get the same output, so each case is checked against the broken line and the
        // long one.
        auto events = codex({brokenCall, hugePatch, rollout(5, output("c1", c.output)), rollout(5, output("c2", c.output))});
        ASSERT_EQ(events.size(), 2u) << c.name;
        // The raw search settles success but gives no error text, even for a failed call. The
        // duration is 5 - 1 = 4.0, and the target comes from the plain input field with its
        // escaped line feed turned into a blank.
        EXPECT_EQ(events[0], (ToolEvent{.id = "c1", .name = "shell", .category = ToolCategory::execute,
                                        .target = "npm test", .timestamp = secondsAt(1), .isSidechain = false,
                                        .succeeded = c.succeeded, .durationSeconds = 4.0, .error = std::nullopt}))
            << c.name;
        EXPECT_EQ(events[1].name, "apply_patch") << c.name;
        // The path is found at the head of the patch, before the filler.
        EXPECT_EQ(events[1].target, "app/main.py") << c.name;
        EXPECT_EQ(events[1].succeeded, c.succeeded) << c.name;
    }
}

TEST(ToolTraceCodex, PatchTargetInRawText) {
    // In raw JSON the path ends at the escaped line feed or the closing quote.
    EXPECT_EQ(ToolTrace::applyPatchTarget(R"("input":"*** Add File: a b.txt\n+x")"), "a b.txt");
    // A move header names a file too, and here the closing quote ends the path.
    EXPECT_EQ(ToolTrace::applyPatchTarget(R"("input":"*** Move to: c.txt")"), "c.txt");
    // A header with nothing after it gives no target rather than an empty one.
    EXPECT_EQ(ToolTrace::applyPatchTarget("*** Add File: \n"), std::nullopt);
    // The blank after the colon is part of the header.
    EXPECT_EQ(ToolTrace::applyPatchTarget("*** Add File:x"), std::nullopt);
    // The path is cut at 300 characters without an ellipsis, unlike the folded patch text in the
    // test of names and targets.
    EXPECT_EQ(ToolTrace::applyPatchTarget("*** Add File: " + std::string(400, 'n')), std::string(300, 'n'));
}

}  // namespace
}  // namespace orvane
