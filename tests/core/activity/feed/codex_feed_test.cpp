/*
 * Checks how Codex rollout lines become feed entries. The helpers build raw JSON lines, feed runs
 * them through TranscriptFeed::entries, and whole lists are compared, so order, ids, roles, texts
 * and times are all pinned. A call and its output are separate lines joined by a call id: the call
 * makes the entry, and a failed output turns that entry into an error.
 */
#include "core/activity/feed/codex_feed_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/activity/feed/feed_test_support.hpp"

namespace orvane {
namespace {

using namespace feedtest;

std::vector<Entry> feed(const std::vector<std::string>& lines) {
    return TranscriptFeed::entries(lines, TranscriptFeed::Provider::codex, 50);
}

// The payload is pasted in as it is, so it must be complete JSON. kind sets the outer type; the
// payload carries its own inner type.
std::string rollout(int second, const std::string& payload, const std::string& kind = "event_msg") {
    return R"({"timestamp":")" + stamp(second) + R"(","type":")" + kind + R"(","payload":)" + payload + "}";
}
// The arguments field is a JSON string that itself holds JSON, so a command with a quote or
// backslash would need escaping twice.
std::string shellCall(const std::string& id, const std::string& command) {
    return rollout(1, R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\")" +
                          command + R"(\"]}","call_id":")" + id + "\"}",
                   "response_item");
}
// outputJson brings its own quotes. Its time is second 2 while shellCall uses second 1, which
// shows that a failure keeps the time of the call.
std::string output(const std::string& id, const std::string& outputJson) {
    return rollout(2, R"({"type":"function_call_output","call_id":")" + id + R"(","output":)" + outputJson + "}",
                   "response_item");
}

TEST(CodexFeed, Messages) {
    const std::string longText(5000, 'q');
    auto entries = feed({
        rollout(1, R"({"type":"user_message","message":"  <environment_context>cwd</environment_context>"})"),
        rollout(1, R"({"type":"user_message","message":" \n "})"),
        rollout(1, R"({"type":"user_message","message":"add a test\n"})"),
        rollout(2, R"({"type":"agent_message","id":"msg_1","message":"Added it."})"),
        rollout(3, R"({"type":"user_message","message":")" + longText + "\"}"),
        rollout(4, R"({"type":"agent_message","message":5})"),
        rollout(4, R"({"type":"user_message"})"),
    });
    // Generated ids count accepted messages, including those with their own id: "add a test" takes
    // 1, msg_1 uses up 2, the long text gets 3. The context and blank lines use up none. Of the
    // 5000 characters 1200 stay, plus the ellipsis.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           entry("1", Role::user, "add a test", dateAt(1)),
                           entry("msg_1", Role::assistant, "Added it.", dateAt(2)),
                           entry("3", Role::user, std::string(1200, 'q') + kEllipsis, dateAt(3)),
                       }));
}

TEST(CodexFeed, CallsAndTheirFailures) {
    struct Case { const char* name; std::string output; Role role; std::string text; };
    // A failure shows either as exit_code in JSON metadata or as "exited with code N" in plain
    // text. JSON without metadata is no failure, even with that phrase in its output. Only a
    // failure keeps text, namely what follows "Output:", trimmed.
    const Case cases[] = {
        {"json exit 2", R"("{\"output\":\"\\n  cargo: error: could not compile\\n\",\"metadata\":{\"exit_code\":2}}")",
         Role::error, "cargo: error: could not compile"},
        {"json exit 0", R"("{\"output\":\"ok\",\"metadata\":{\"exit_code\":0}}")", Role::tool, ""},
        {"json without metadata", R"("{\"output\":\"exited with code 1\"}")", Role::tool, ""},
        {"shell run exit 1", R"("Exit code: 1\nexited with code 1\nOutput:\nline one\nline two")", Role::error,
         "line one\nline two"},
        {"shell run exit 0", R"("exited with code 0\nOutput:\nboom")", Role::tool, ""},
        {"blank output of a failure", R"("exited with code 1\nOutput:\n  \n")", Role::error, ""},
    };
    for (const auto& c : cases) {
        auto entries = feed({shellCall("call_1", "cargo build"), output("call_1", c.output)});
        EXPECT_EQ(entries, (std::vector<Entry>{call("call_1", c.role, "shell", "bash -lc cargo build", dateAt(1), c.text)}))
            << c.name;
    }
}

TEST(CodexFeed, CallIdsAndNames) {
    auto entries = feed({
        rollout(1, R"({"type":"custom_tool_call","id":"ctc_1","name":"apply_patch","input":"*** Begin Patch\n*** Update File: src/app.ts\n@@"})", "response_item"),
        rollout(1, R"({"type":"local_shell_call","call_id":"ls_1","command":["git","diff"]})", "response_item"),
        rollout(1, R"({"type":"function_call","name":"shell"})", "response_item"),
        // An output needs its call id.
        rollout(2, R"({"type":"custom_tool_call_output","id":"ctc_1","output":"exited with code 1"})", "response_item"),
    });
    // The first call has only an id, which serves as its entry id, but the output line cannot use
    // that id to fail it. The target of a patch is the file it names. The call with neither id is
    // left out.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           call("ctc_1", Role::tool, "apply_patch", "src/app.ts", dateAt(1)),
                           call("ls_1", Role::tool, "shell", "git diff", dateAt(1)),
                       }));
}

TEST(CodexFeed, WebSearchesAndNotices) {
    auto entries = feed({
        rollout(1, R"({"type":"web_search_call","id":"ws_1","status":"failed","action":{"query":"rust\tlifetimes"}})", "response_item"),
        rollout(1, R"({"type":"web_search_call","call_id":"ws_2"})", "response_item"),
        rollout(2, R"({"type":"turn_aborted","turn_id":"turn_7","reason":"interrupted"})"),
        rollout(3, R"({"type":"turn_aborted"})"),
        rollout(4, R"({"type":"context_compacted","id":"ignored"})", "compacted"),
    });
    // turn_7 uses up sequence number 1, so the notices without a usable id get 2 and 3; the web
    // searches before them use up none.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           call("ws_1", Role::error, "web_search", "rust lifetimes", dateAt(1)),
                           call("ws_2", Role::tool, "web_search", std::nullopt, dateAt(1)),
                           entry("turn_7#1", Role::notice, "turn_aborted: interrupted", dateAt(2)),
                           entry("2", Role::notice, "turn_aborted", dateAt(3)),
                           entry("3", Role::notice, "context_compacted", dateAt(4)),
                       }));
}

TEST(CodexFeed, HugeAndBrokenLinesReadRaw) {
    const std::string filler(300'000, 'f');
    // The timestamp stands behind the filler, so the expected dateAt(5) requires reading the far
    // end of the line as well as its start.
    const std::string hugeCall = R"({"type":"response_item","payload":{"type":"custom_tool_call","call_id":"c1","name":"exec","input":"make\nall","pad":")" +
                                 filler + R"("},"timestamp":")" + stamp(5) + "\"}";
    const std::string hugeFailure = rollout(6, R"({"type":"function_call_output","call_id":"c1","output":"exited with code 127\nOutput:\n)" + filler + "\"}");
    // The phrase comes after 300,000 bytes of output, and there it does not fail c2.
    const std::string lateMarker = rollout(6, R"({"type":"function_call_output","call_id":"c2","output":")" + filler + R"(exited with code 1"})");
    const std::string hugeMessage = rollout(7, R"({"type":"agent_message","message":")" + filler + "\"}");
    auto entries = feed({hugeCall, hugeFailure, shellCall("c2", "ls"), lateMarker, hugeMessage,
                         // A huge message and a broken call without an id give nothing.
                         R"({"type":"response_item","payload":{"type":"function_call","name":"shell")"});
    // Entries follow line order, not time: c1 at second 5 stays ahead of c2 at second 1. The
    // failure of c1 carries no text, although its output had plenty.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           call("c1", Role::error, "exec", "make all", dateAt(5)),
                           call("c2", Role::tool, "shell", "bash -lc ls", dateAt(1)),
                       }));
}

}  // namespace
}  // namespace orvane
