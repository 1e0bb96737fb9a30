/*
 * Checks how Codex transcript lines are folded into a Scan and how record turns such lines into a
 * session record. absorbCodexLine is called once per line on the same Scan, which carries prompts,
 * counts, tokens and session data from line to line. Codex writes a user prompt both as a
 * user_message event and as a message item, and a line can be read twice when head and tail
 * overlap, so most checks here are about not counting twice.
 */
#include <gtest/gtest.h>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/history/session_scan.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/activity/transcripts/timestamp.hpp"

namespace orvane::SessionHistory {
namespace {

std::string userMessage(const std::string& text, const std::string& time = "2025-06-01T10:00:00Z") {
    return R"({"timestamp":")" + time + R"(","type":"event_msg","payload":{"type":"user_message","message":")" + text +
           R"("}})";
}

// An empty id leaves the field out altogether and does not write an empty string.
std::string messageLine(const std::string& id, const std::string& role, const std::string& text,
                        const std::string& time = "2025-06-01T10:00:00Z") {
    std::string idField = id.empty() ? "" : R"("id":")" + id + R"(",)";
    return R"({"timestamp":")" + time + R"(","type":"response_item","payload":{"type":"message",)" + idField +
           R"("role":")" + role + R"(","content":[{"type":"input_text","text":")" + text + R"("}]}})";
}

// The total is nested three objects deep inside the line, hence the four closing braces.
std::string tokenLine(int total) {
    return R"({"type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":1,"total_tokens":)" +
           std::to_string(total) + "}}}}";
}

// All lines must go into one Scan in file order, because repeats are recognised only against what
// it already holds.
Scan scanOf(const std::vector<std::string>& lines) {
    Scan scan;
    for (const auto& l : lines) absorbCodexLine(l, scan);
    return scan;
}

TEST(CodexHistoryReader, PromptsFromBothLineKinds) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::int64_t messages;
    } cases[] = {
        {"message first", {messageLine("m1", "user", "fix it"), userMessage("fix it")}, 1},
        {"user_message first", {userMessage("fix it"), messageLine("m1", "user", "fix it")}, 0},
        {"user_message alone", {userMessage("fix it")}, 0},
        // The same message line in head and tail counts once.
        {"repeated line", {messageLine("m1", "user", "fix it"), messageLine("m1", "user", "fix it")}, 1},
    };
    // In every case the prompt is listed once and its time is set, whichever line kind brought it.
    // A user_message on its own leaves messages at 0.
    for (const auto& c : cases) {
        auto scan = scanOf(c.lines);
        EXPECT_EQ(scan.headPrompts, std::vector<std::string>{"fix it"}) << c.name;
        EXPECT_EQ(scan.messages, c.messages) << c.name;
        EXPECT_EQ(scan.firstPromptAt, parseTimestamp("2025-06-01T10:00:00Z")) << c.name;
    }

    // Parts of the content are joined with line feeds, then cleaned to one line.
    auto parts = scanOf({R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"one"},{"type":"x","text":"two"},{"text":3}]}})"});
    // The part of type "x" still adds its text, so the part type does not matter here; the numeric
    // text is skipped.
    EXPECT_EQ(parts.headPrompts, std::vector<std::string>{"one two"});

    // Environment context and other notices are no prompts.
    auto notice = scanOf({messageLine("m2", "user", "<environment_context>cwd</environment_context>")});
    EXPECT_TRUE(notice.headPrompts.empty());
    EXPECT_EQ(notice.messages, 0);
}

TEST(CodexHistoryReader, AssistantMessagesAndTokens) {
    auto scan = scanOf({
        messageLine("r1", "assistant", "done"),
        messageLine("r1", "assistant", "done"),
        messageLine("r2", "assistant", "more"),
        tokenLine(12000),
        tokenLine(30000),
        tokenLine(25000),
    });
    // r1 appears twice but counts once, so r1 and r2 make 2.
    EXPECT_EQ(scan.messages, 2);
    // The largest total wins, neither the last one (25,000) nor the sum. The Gemini reader follows
    // another rule.
    EXPECT_EQ(scan.tokens, 30000);
    EXPECT_TRUE(scan.headPrompts.empty());
}

TEST(CodexHistoryReader, SessionMeta) {
    auto decoded = scanOf({R"({"type":"session_meta","payload":{"session_id":"sid","id":"other","cwd":"/srv/api"}})",
                           R"({"type":"session_meta","payload":{"id":"later"}})"});
    // A later session_meta replaces the id, but one without cwd leaves the earlier project path in
    // place.
    EXPECT_EQ(decoded.sessionID, "later");
    EXPECT_EQ(decoded.projectPath, "/srv/api");

    // Not valid JSON: the raw key reader still finds both.
    auto cut = scanOf({R"({"type":"session_meta","payload":{"id":"raw-id","cwd":"/srv/cut","instructions":"long)"});
    EXPECT_EQ(cut.sessionID, "raw-id");
    EXPECT_EQ(cut.projectPath, "/srv/cut");
}

TEST(CodexHistoryReader, Record) {
    const std::string path = "/c/2025/06/01/rollout-2025-06-01T10-00-00-0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d.jsonl";
    const std::vector<std::string> lines = {
        R"({"timestamp":"2025-06-01T09:59:59Z","type":"session_meta","payload":{"id":"0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d","cwd":"/srv/api"}})",
        messageLine("m1", "user", "add a health route", "2025-06-01T10:00:00Z"),
        userMessage("add a health route", "2025-06-01T10:00:00Z"),
        messageLine("r1", "assistant", "done", "2025-06-01T10:03:00Z"),
        tokenLine(41000),
    };
    // The same lines go in as head and tail, as for a file short enough for both to cover it. The
    // path and the meta line carry the same id, so the id check holds whichever of the two is
    // used.
    auto r = record(path, lines, lines, Provider::codex, dateFromSeconds(0), 0, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d");
    EXPECT_EQ(r->projectPath, "/srv/api");
    EXPECT_EQ(r->title, "add a health route");
    // One user and one assistant message, although each was passed in twice.
    EXPECT_EQ(r->messageCount, 2);
    EXPECT_EQ(r->approximateTokens, 41000);
    // This is the time of the prompt, not the 09:59:59 of the session_meta line before it.
    EXPECT_EQ(r->firstPromptAt, dateFromSeconds(*parseTimestamp("2025-06-01T10:00:00Z")));
    // Taken from the last line with a timestamp; the token line has none. The date of 0 passed to
    // record is not used here.
    EXPECT_EQ(r->lastActivityAt, dateFromSeconds(*parseTimestamp("2025-06-01T10:03:00Z")));
}

}  // namespace
}  // namespace orvane::SessionHistory
