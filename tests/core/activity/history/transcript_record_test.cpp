/*
 * Checks how the lines of a transcript become one session record, for Claude and Codex files,
 * along with the small text helpers that work rests on. A record is built from lines at the head
 * and tail of a file, which may overlap, plus its path, modification date, size and an optional
 * project hint. Prompts give the title and preview, unique messages give the count, and timestamps
 * give the activity range. Without a usable prompt or an identifier there is no record. The helper
 * checks fix the rules for cutting text, blanks, identifiers and token counts.
 */
#include "core/activity/history/transcript_record.hpp"

#include <gtest/gtest.h>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/history/session_scan.hpp"

namespace orvane::SessionHistory {
namespace {

const std::string kUuid = "0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d";
const std::string kClaudePath = "/home/ana/.claude/projects/-home-ana-shop/" + kUuid + ".jsonl";

// Builds the line by plain joining, so the text must already be JSON-escaped and any extra fields
// must end with a comma. The session id "s-1" differs from the file name's UUID, which lets a
// check tell which of the two was used.
std::string userLine(const std::string& uuid, const std::string& text, const std::string& time = "2025-06-01T10:00:00Z",
                     const std::string& extra = "") {
    return R"({"type":"user","uuid":")" + uuid + R"(","timestamp":")" + time + R"(","sessionId":"s-1",)" +
           R"("cwd":"/home/ana/shop",)" + extra + R"("message":{"role":"user","content":")" + text + R"("}})";
}

// The usage text is placed inside the message after the content array, so it must begin with a
// comma.
std::string assistantLine(const std::string& uuid, const std::string& time = "2025-06-01T10:00:05Z",
                          const std::string& usage = "") {
    return R"({"type":"assistant","uuid":")" + uuid + R"(","timestamp":")" + time +
           R"(","message":{"role":"assistant","content":[{"type":"text","text":"ok"}])" + usage + "}}";
}

std::optional<SessionRecord> claudeRecord(const std::vector<std::string>& head, const std::vector<std::string>& tail = {},
                                          const std::string& path = kClaudePath) {
    // The fixed modification date lies two weeks after the sample timestamps, so a result that
    // falls back to it is easy to tell apart.
    return record(path, head, tail, Provider::claude, dateFromSeconds(1750000000), 1234, std::nullopt);
}

// Gives seconds since 1970 for a UTC time on the day the sample lines use: at(10, 0) is 20240 *
// 86400 + 36000 = 1748772000.
double at(int hour, int minute, int second = 0) {
    return static_cast<double>(daysFromCivil(2025, 6, 1)) * 86400.0 + hour * 3600 + minute * 60 + second;
}

TEST(SessionRecordFromTranscript, ClaudeConversation) {
    const std::vector<std::string> lines = {
        R"({"type":"summary","summary":"ignored"})",
        userLine("u1", "Fix the  checkout\\nflow", "2025-06-01T10:00:00Z"),
        assistantLine("a1", "2025-06-01T10:00:05Z",
                      R"(,"usage":{"input_tokens":10,"cache_read_input_tokens":2000,"cache_creation_input_tokens":300,"output_tokens":40})"),
        assistantLine("a2", "2025-06-01T10:01:00Z",
                      R"(,"usage":{"input_tokens":5,"cache_read_input_tokens":100,"cache_creation_input_tokens":0,"output_tokens":7})"),
        userLine("u2", "and add tests", "2025-06-01T10:02:00Z"),
        "not json, with \"timestamp\":\"2025-06-01T10:09:00Z\"",
    };
    // A small file: the tail repeats the head.
    auto r = claudeRecord(lines, lines);
    // Stops here when no record came back, since the checks below dereference it.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, kUuid);
    EXPECT_EQ(r->provider, Provider::claude);
    EXPECT_EQ(r->projectPath, "/home/ana/shop");
    EXPECT_EQ(r->title, "Fix the checkout flow");
    EXPECT_EQ(r->preview, "Fix the checkout flow \u00B7 and add tests");
    // Two prompts and two replies. Head and tail hold the same lines, so the repeats must be
    // recognised by their uuid or the count would be 8.
    EXPECT_EQ(r->messageCount, 4);
    // This is the first reply alone: 10 + 2000 + 300 + 40. The second reply's 112 is not added, as
    // input and cache counts describe the whole context of a request and would be counted twice.
    EXPECT_EQ(r->approximateTokens, 2350);
    EXPECT_EQ(r->firstPromptAt, dateFromSeconds(at(10, 0)));
    // Any line's time counts, JSON or not.
    EXPECT_EQ(r->lastActivityAt, dateFromSeconds(at(10, 9)));
    EXPECT_EQ(r->filePath, kClaudePath);
}

TEST(SessionRecordFromTranscript, ClaudePromptSelection) {
    // Notices, tool results, meta, sidechain and compact-summary lines are no prompts.
    const std::vector<std::string> noPrompts = {
        userLine("n1", "<command-name>/clear</command-name>"),
        userLine("n2", "[Request interrupted by user]"),
        userLine("n3", "  Caveat: the messages below"),
        userLine("n4", "   "),
        userLine("n5", "real", "2025-06-01T10:00:00Z", R"("isMeta":true,)"),
        userLine("n6", "real", "2025-06-01T10:00:00Z", R"("toolUseResult":null,)"),
        userLine("n7", "real", "2025-06-01T10:00:00Z", R"("isCompactSummary":true,)"),
        R"({"type":"user","isSidechain":true,"uuid":"n8","message":{"content":"sub agent"}})",
        R"({"type":"user","uuid":"n9","message":{"content":[{"type":"tool_result","content":"x"}]}})",
    };
    // Each line fails for its own reason, so one rule gone missing would produce a record here.
    // The leading blanks before "Caveat:" do not hide the notice, and the tool result key
    // disqualifies a line even when its value is null.
    EXPECT_EQ(claudeRecord(noPrompts), std::nullopt);

    // A repeated prompt counts once.
    auto twice = claudeRecord({userLine("u1", "same"), userLine("u2", "same")});
    ASSERT_TRUE(twice);
    // The two lines have different uuids, so it is the equal text that merges them.
    EXPECT_EQ(twice->messageCount, 1);
    EXPECT_EQ(twice->preview, "same");

    // The first three and the last three of eight.
    std::vector<std::string> eight;
    // Each line gets its own uuid and text, so none is merged as a repeat.
    for (char c = 'A'; c <= 'H'; ++c) eight.push_back(userLine(std::string("u") + c, std::string(1, c)));
    auto r = claudeRecord(eight);
    ASSERT_TRUE(r);
    // D and E are left out of the preview only; the message count below still includes them.
    EXPECT_EQ(r->preview, "A \u00B7 B \u00B7 C \u00B7 F \u00B7 G \u00B7 H");
    EXPECT_EQ(r->title, "A");
    EXPECT_EQ(r->messageCount, 8);

    // The content array's first text part is the prompt.
    auto parts = claudeRecord(
        {R"({"type":"user","uuid":"p","message":{"content":[{"type":"image"},{"type":"text","text":"look"},{"type":"text","text":"no"}]}})"});
    // The image part before the text is passed over, and the second text part is not appended.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "look");
}

TEST(SessionRecordFromTranscript, ClaudeAiTitle) {
    auto title = [](const std::string& t) { return R"({"type":"ai-title","aiTitle":")" + t + R"("})"; };
    // The last title that is not blank wins, wherever it stands among the prompts. The blank one
    // between them does not clear the first.
    auto r = claudeRecord({title("First title"), userLine("u1", "prompt"), title("  "), title("Second title")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, "Second title");
    EXPECT_EQ(r->preview, "prompt");
    // A title alone makes no record.
    EXPECT_EQ(claudeRecord({title("Only a title")}), std::nullopt);
}

TEST(SessionRecordFromTranscript, Identifiers) {
    const std::vector<std::string> lines = {userLine("u1", "hello")};
    EXPECT_EQ(claudeRecord(lines)->id, kUuid);
    // A Claude file name that is not a UUID gives way to the session id inside the lines. With
    // neither there is no record, as the next check shows.
    EXPECT_EQ(claudeRecord(lines, {}, "/p/notes.jsonl")->id, "s-1");
    EXPECT_EQ(claudeRecord({R"({"type":"user","uuid":"u","message":{"content":"hi"}})"}, {}, "/p/notes.jsonl"),
              std::nullopt);

    // Passes no tail, no hint and a zero date and size, leaving the path and lines as the only
    // sources for the id.
    auto codex = [](const std::string& path, std::vector<std::string> rollout) {
        return record(path, rollout, {}, Provider::codex, dateFromSeconds(0), 0, std::nullopt);
    };
    const std::string prompt = R"({"timestamp":"2025-06-01T10:00:00Z","type":"event_msg","payload":{"type":"user_message","message":"hi"}})";
    const std::string rollout = "/c/2025/06/01/rollout-2025-06-01T10-00-00-" + kUuid + ".jsonl";
    // The id is the UUID at the end of the name, after the date part. The next path has a date but
    // no UUID and so gives no record.
    EXPECT_EQ(codex(rollout, {prompt})->id, kUuid);
    EXPECT_EQ(codex("/c/rollout-2025-06-01.jsonl", {prompt}), std::nullopt);
    const std::string meta = R"({"type":"session_meta","payload":{"id":"meta-id","cwd":"/srv/api"}})";
    // For Codex the meta line outranks the file name, the reverse of the Claude order above.
    EXPECT_EQ(codex(rollout, {meta, prompt})->id, "meta-id");
    EXPECT_EQ(codex(rollout, {meta, prompt})->projectPath, "/srv/api");
    // An empty id from the meta line is not replaced by the file name.
    EXPECT_EQ(codex(rollout, {R"({"type":"session_meta","payload":{"id":""}})", prompt}), std::nullopt);
}

TEST(SessionRecordFromTranscript, ActivityTimes) {
    // The newest eight timestamped lines, out of order: the greatest wins,
    // and older lines past those eight are not read.
    std::vector<std::string> tail = {assistantLine("x", "2025-06-01T23:00:00Z")};
    // These eight lines come after the 23:00 line. Reading back from the end uses up the eight
    // before reaching it, so the result is 11:07 rather than 23:00.
    for (int m : {1, 7, 3, 2, 5, 4, 6, 0}) tail.push_back(assistantLine("t" + std::to_string(m), "2025-06-01T11:0" + std::to_string(m) + ":00Z"));
    auto r = claudeRecord({userLine("u1", "go", "2025-06-01T10:00:00Z")}, tail);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lastActivityAt, dateFromSeconds(at(11, 7)));
    // The first prompt's time comes from the head, untouched by the limit on the tail.
    EXPECT_EQ(r->firstPromptAt, dateFromSeconds(at(10, 0)));

    // No time anywhere: the file's modification date for both.
    auto untimed = claudeRecord({R"({"type":"user","uuid":"u","sessionId":"s","message":{"content":"go"}})"});
    ASSERT_TRUE(untimed);
    EXPECT_EQ(untimed->lastActivityAt, dateFromSeconds(1750000000));
    // Both dates come from the same fallback, so the first prompt is not later than the last
    // activity.
    EXPECT_EQ(untimed->firstPromptAt, untimed->lastActivityAt);

    // A first prompt later than the last activity is clamped to it.
    const std::vector<std::string> early(8, "\"timestamp\":\"2025-06-01T09:00:00Z\"");
    // The eight tail lines fill the quota, so the prompt's own 12:00 in the head does not count as
    // activity. That leaves 09:00 as the last activity and the prompt three hours after it, which
    // is then pulled back.
    auto late = claudeRecord({userLine("u1", "go", "2025-06-01T12:00:00Z")}, early);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->lastActivityAt, dateFromSeconds(at(9, 0)));
    EXPECT_EQ(late->firstPromptAt, dateFromSeconds(at(9, 0)));
}

TEST(SessionRecordFromTranscript, ProjectPathHint) {
    const std::vector<std::string> noCwd = {R"({"type":"user","uuid":"u","message":{"content":"go"}})"};
    // The hint only fills a gap: a working directory in the lines wins over it, and with neither
    // the path is empty while the record still exists.
    EXPECT_EQ(record(kClaudePath, noCwd, {}, Provider::claude, dateFromSeconds(0), 0, "/hint")->projectPath, "/hint");
    EXPECT_EQ(record(kClaudePath, noCwd, {}, Provider::claude, dateFromSeconds(0), 0, std::nullopt)->projectPath, "");
    const std::vector<std::string> withCwd = {userLine("u1", "go")};
    EXPECT_EQ(record(kClaudePath, withCwd, {}, Provider::claude, dateFromSeconds(0), 0, "/hint")->projectPath,
              "/home/ana/shop");
}

TEST(SessionHistoryCondense, Cuts) {
    const std::string hundred(100, 'x');
    // Places one blank in 100 letters, to test where a cut prefers a word border.
    auto blankAt = [](std::size_t pos) {
        std::string s(100, 'y');
        s[pos] = ' ';
        return s;
    };
    // Blanks are collapsed first, then the limit is applied, counting the ellipsis. At limit 72 a
    // blank at position 40 moves the cut back to it, but one at 30 is too early and the cut falls
    // inside the word: 30 + 1 + 40 = 71 characters plus the ellipsis. A limit of 1 leaves the text
    // whole, while 2 keeps one character.
    struct Case {
        std::string text;
        std::int64_t limit;
        std::string want;
    } cases[] = {
        {hundred, 72, std::string(71, 'x') + "\u2026"},
        {"a b", 2, "a\u2026"},
        {"a b", 1, "a b"},
        {"a b", 3, "a b"},
        {"  a \n\t b  ", 10, "a b"},
        {blankAt(40), 72, std::string(40, 'y') + "\u2026"},
        {blankAt(30), 72, std::string(30, 'y') + " " + std::string(40, 'y') + "\u2026"},
        // Characters, not bytes: a flag and an accented letter are one each.
        {"\U0001F1EB\U0001F1F7e\u0301xyz", 3, "\U0001F1EB\U0001F1F7e\u0301\u2026"},
        {"", 72, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(condense(c.text, c.limit), c.want) << c.text << " @" << c.limit;
}

TEST(SessionHistoryIdentifiers, LooksLikeUUID) {
    // The shape is hex groups of 8, 4, 4, 4 and 12, in either case and also in full-width forms.
    // Total length is not enough: the text grouped 9 and 3 has 36 characters and the right number
    // of hyphens, yet fails.
    const std::pair<std::string, bool> cases[] = {
        {kUuid, true},
        {"0B9C4A1E-5D6F-4A7B-8C9D-0E1F2A3B4C5D", true},
        {"\uFF10b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5\uFF24", true},
        {"0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5", false},
        {"0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d-", false},
        {"0b9c4a1e5-d6f-4a7b-8c9d-0e1f2a3b4c5d", false},
        {"0b9c4a1g-5d6f-4a7b-8c9d-0e1f2a3b4c5d", false},
        {"0b9c4a1e--d6f-4a7b-8c9d-0e1f2a3b4c5d", false},
        {"", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(looksLikeUUID(text), want) << text;
}

TEST(SessionHistoryIdentifiers, NestedGeminiChat) {
    // A chat is nested when a folder stands between the last "chats" and the file. An earlier
    // "chats" further up does not count, and a doubled slash does not make a folder.
    const std::pair<const char*, bool> cases[] = {
        {"/h/.gemini/tmp/abc/chats/session-1.json", false},
        {"/h/.gemini/tmp/abc/chats/sub/session-1.json", true},
        {"/h/chats/x/chats/session-1.json", false},
        {"/h/.gemini/tmp/abc/chats//session-1.json", false},
        {"/h/.gemini/tmp/abc/session-1.json", false},
    };
    for (auto [path, want] : cases) EXPECT_EQ(isNestedGeminiChat(path), want) << path;
}

TEST(SessionHistoryReaders, Helpers) {
    EXPECT_EQ(cleanPrompt("  hello \n  world "), "hello world");
    // The ideographic space is trimmed before the first character is judged, so the tag behind it
    // is still recognised as a notice.
    EXPECT_EQ(cleanPrompt("\u3000<tag>"), std::nullopt);
    // Blanks are whole characters: a mark joins the blank before it, a
    // prepended sign the blank after it, and CR LF is one.
    const std::pair<const char*, const char*> blanks[] = {
        {"a \u0301b", "a b"},
        {"a\r\n\r\nb\r", "a b"},
        {"e\u0301\u00A0\u3000x", "e\u0301 x"},
        {"a\u0600  b", "a\u0600  b"},
        {" \u0301a \u0301", "a"},
    };
    // In the unchanged case the first space belongs to the sign before it and so is no blank; the
    // second space stands alone as an ordinary one.
    for (auto [in, out] : blanks) EXPECT_EQ(collapseWhitespace(in), out) << in;
    // Adds all four counts, 1 + 2 + 3 + 4. The next lines show the strict form: a missing count or
    // a space after a colon gives 0 rather than a partial sum.
    EXPECT_EQ(claudeUsageTokens(R"("usage":{"input_tokens":1,"cache_read_input_tokens":2,"cache_creation_input_tokens":3,"output_tokens":4})"), 10);
    EXPECT_EQ(claudeUsageTokens(R"("usage":{"input_tokens":1,"cache_read_input_tokens":2,"output_tokens":4})"), 0);
    EXPECT_EQ(claudeUsageTokens(R"("usage":{"input_tokens": 1,"cache_read_input_tokens":2,"cache_creation_input_tokens":3,"output_tokens":4})"), 0);
    EXPECT_EQ(claudeUsageTokens(R"("input_tokens":1)"), 0);

    // Markers are looked for only in the head (first 1024 characters) or
    // tail (last 3000) of a line.
    const std::string padding(5000, ' ');
    Scan scan;
    // The type, uuid and directory come after 5000 blanks, far beyond the head, so they can only
    // be found in the tail.
    absorbClaudeLine(R"({"parentUuid":null,)" + padding + R"("cwd":"/near/end","type":"assistant","uuid":"far"})", scan);
    EXPECT_EQ(scan.projectPath, "/near/end");
    EXPECT_EQ(scan.messages, 1);
    // Here the directory stands at the start with the blanks after it. It is looked for in the
    // tail, so it is not found even though it lies within the first 1024 characters.
    Scan middle;
    absorbClaudeLine(R"({"type":"assistant","cwd":"/lost",)" + padding + "}", middle);
    EXPECT_EQ(middle.projectPath, std::nullopt);
}

}  // namespace
}  // namespace orvane::SessionHistory
