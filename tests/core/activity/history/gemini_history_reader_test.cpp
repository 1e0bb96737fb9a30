/*
 * Checks how Gemini chat lines are folded into a Scan, how record builds a session record from
 * them, and how absorbTitle looks for a title. A metadata line gives the session id and times,
 * "$set" lines update the metadata, and "$rewindTo" takes back part of the conversation. Lines
 * must therefore be absorbed in file order: the same lines in another order would give other
 * prompts, counts and tokens.
 */
#include <gtest/gtest.h>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/history/session_scan.hpp"
#include "core/activity/history/title_scan.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/activity/transcripts/timestamp.hpp"

namespace orvane::SessionHistory {
namespace {

// The file lies directly in chats; the Record test shows that one in a folder below it gives no
// record.
const std::string kPath = "/h/.gemini/tmp/shop/chats/session-2025-06-01T10-00-abc.jsonl";

// fields follows a comma, so it must not be empty.
std::string meta(const std::string& fields) { return R"({"sessionId":"g-1","projectHash":"ff",)" + fields + "}"; }
// content is raw JSON, so a plain text needs its own quotes and a list of parts can be passed as
// well.
std::string user(const std::string& id, const std::string& content, const std::string& time = "2025-06-01T10:00:00Z") {
    return R"({"id":")" + id + R"(","timestamp":")" + time + R"(","type":"user","content":)" + content + "}";
}
// Replies have no timestamp, so they cannot affect the times that a test checks.
std::string reply(const std::string& id, int total) {
    return R"({"id":")" + id + R"(","type":"gemini","content":"ok","tokens":{"input":1,"total":)" +
           std::to_string(total) + "}}";
}

Scan scanOf(const std::vector<std::string>& lines) {
    Scan scan;
    for (const auto& l : lines) absorbGeminiLine(l, scan);
    return scan;
}

TEST(GeminiHistoryReader, MessagesPromptsAndTokens) {
    auto scan = scanOf({
        meta(R"("startTime":"2025-06-01T09:59:00Z","lastUpdated":"2025-06-01T10:30:00Z","kind":"main")"),
        user("u1", R"([{"text":"fix "},{"text":"the build"}])"),
        user("u2", R"("/compress")"),
        user("u3", R"("  ? help")"),
        user("u4", R"("<session_context>x</session_context>")"),
        user("u1", R"("fix the build")"),
        reply("g1", 8000),
        reply("g1", 8000),
        reply("g2", 0),
        reply("g3", 5000),
        R"({"id":"e1","type":"error","content":"boom"})",
    });
    EXPECT_EQ(scan.sessionID, "g-1");
    // Parts are joined without a separator: "fix " and "the build". The commands, the "?" line and
    // the session context are no prompts, and the second u1 adds none.
    EXPECT_EQ(scan.headPrompts, std::vector<std::string>{"fix the build"});
    // u1, g1, g2 and g3. Repeated ids count once, and the error record does not count.
    EXPECT_EQ(scan.messages, 4);
    // The latest non-zero total, not the largest.
    EXPECT_EQ(scan.tokens, 5000);
    EXPECT_EQ(scan.metaStartedAt, parseTimestamp("2025-06-01T09:59:00Z"));
    EXPECT_EQ(scan.metaUpdatedAt, parseTimestamp("2025-06-01T10:30:00Z"));
    EXPECT_EQ(scan.firstPromptAt, parseTimestamp("2025-06-01T10:00:00Z"));
}

TEST(GeminiHistoryReader, MetadataAndRewind) {
    auto scan = scanOf({
        meta(R"("startTime":"2025-06-01T09:00:00Z")"),
        R"({"$set":{"summary":"Build repair","sessionId":"ignored"}})",
        user("u1", R"("first try")"),
        reply("g1", 900),
        R"({"$set":{"summary":"  ","lastUpdated":"2025-06-01T11:00:00Z"}})",
        R"({"$rewindTo":"u1"})",
        user("u2", R"("second try")", "2025-06-01T10:40:00Z"),
    });
    EXPECT_EQ(scan.sessionID, "g-1");
    // The later blank summary does not erase this one, though the lastUpdated on the same line is
    // taken. The sessionId in "$set" is ignored.
    EXPECT_EQ(scan.summaryTitle, "Build repair");
    EXPECT_EQ(scan.headPrompts, std::vector<std::string>{"second try"});
    // The rewind removes u1 itself and what came after it, so only u2 is left. The 900 tokens of
    // g1 are gone too, and the first prompt time is taken anew from u2. Session id, summary and
    // metadata times survive.
    EXPECT_EQ(scan.messages, 1);
    EXPECT_EQ(scan.tokens, 0);
    EXPECT_EQ(scan.firstPromptAt, parseTimestamp("2025-06-01T10:40:00Z"));
    EXPECT_EQ(scan.metaStartedAt, parseTimestamp("2025-06-01T09:00:00Z"));
    EXPECT_EQ(scan.metaUpdatedAt, parseTimestamp("2025-06-01T11:00:00Z"));
}

TEST(GeminiHistoryReader, Record) {
    const std::vector<std::string> lines = {
        meta(R"("startTime":"2025-06-01T09:59:00Z","lastUpdated":"2025-06-01T10:30:00Z")"),
        user("u1", R"("fix the build")"),
        reply("g1", 12000),
        R"({"$set":{"summary":"Build repair"}})",
    };
    auto r = record(kPath, lines, lines, Provider::gemini, dateFromSeconds(0), 0, "/home/ana/shop");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "g-1");
    // The summary takes precedence as title; the prompt still appears as the preview.
    EXPECT_EQ(r->title, "Build repair");
    EXPECT_EQ(r->preview, "fix the build");
    EXPECT_EQ(r->projectPath, "/home/ana/shop");
    EXPECT_EQ(r->messageCount, 2);
    EXPECT_EQ(r->approximateTokens, 12000);
    // The startTime of the metadata wins over the prompt's own 10:00:00, and lastUpdated gives the
    // last activity.
    EXPECT_EQ(r->firstPromptAt, dateFromSeconds(*parseTimestamp("2025-06-01T09:59:00Z")));
    EXPECT_EQ(r->lastActivityAt, dateFromSeconds(*parseTimestamp("2025-06-01T10:30:00Z")));

    // The same lines gave a record above; here the extra folder in the path rules it out.
    EXPECT_EQ(record("/h/.gemini/tmp/shop/chats/sub/session-1.jsonl", lines, {}, Provider::gemini, dateFromSeconds(0), 0,
                     std::nullopt),
              std::nullopt);
    std::vector<std::string> subagent = lines;
    // The session id is still there, so it is the kind that rules this one out.
    subagent[0] = meta(R"("kind":"subagent")");
    EXPECT_EQ(record(kPath, subagent, {}, Provider::gemini, dateFromSeconds(0), 0, std::nullopt), std::nullopt);
    // No session identifier: no record.
    EXPECT_EQ(record(kPath, std::vector{user("u1", R"("hi")")}, {}, Provider::gemini, dateFromSeconds(0), 0, std::nullopt),
              std::nullopt);
}

TEST(GeminiHistoryReader, TitleScan) {
    TitleScan title;
    // There must be at least titleProbeLimit of these commands, or the late prompt would still be
    // probed and found. Raise 210 if the limit grows beyond it.
    std::vector<std::string> lines(210, user("u", R"("/help")"));
    lines.push_back(user("v", R"("late prompt")"));
    lines.push_back(R"({"$set":{"summary":"Kept"}})");
    lines.push_back(R"({"$set":{"summary":" "}})");
    for (const auto& l : lines) absorbTitle(l, Provider::gemini, title);
    // The summary is read even after the probes are used up, and the blank one that follows does
    // not replace it.
    EXPECT_EQ(title.summary, "Kept");
    EXPECT_EQ(title.firstPrompt, std::nullopt);
    EXPECT_EQ(title.sidechainPrompt, std::nullopt);
    EXPECT_EQ(title.probes, titleProbeLimit);
}

}  // namespace
}  // namespace orvane::SessionHistory
