/*
 * Checks how single log lines of Claude, Codex and Gemini are turned into token counts per day and
 * model. The marker tests cover the low-level search for strings, objects, numbers and times in
 * raw text; the later ones fold whole lines into a FileUsage through parseLines. That record holds
 * the counts and also the memory that stops repeats from being counted twice, so the order of the
 * lines matters and a later read can go on from an earlier record. The line builders below supply
 * the input, and expected counts are written as input, output, cache read, cache creation.
 */
#include "core/activity/usage/cost_line_parsers.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/time.hpp"

namespace orvane::CostService {
namespace {

const TimeZone kUtc = TimeZone::utc();
// 2025-06-01 in days since 1970.
constexpr std::int64_t kJune1 = 20240;

FileUsage fold(const std::vector<std::string>& lines, std::string_view kind,
               std::optional<FileUsage> seed = std::nullopt, const TimeZone& zone = kUtc) {
    // The views borrow from lines, which outlives the call. The record is used after the lines are
    // gone, so it must own its text.
    std::vector<std::string_view> views(lines.begin(), lines.end());
    return parseLines(views, kind, std::move(seed), zone);
}

// An empty id or model leaves that field out of the line altogether instead of writing an empty
// value.
std::string claudeLine(std::string_view id, int input, int output, std::string_view model = "claude-opus-4",
                       std::string_view time = "2025-06-01T10:00:00.000Z") {
    std::string line = R"({"type":"assistant","timestamp":")" + std::string(time) + R"(","message":{)";
    if (!id.empty()) line += R"("id":"msg_)" + std::string(id) + R"(",)";
    if (!model.empty()) line += R"("model":")" + std::string(model) + R"(",)";
    line += R"("usage":{"input_tokens":)" + std::to_string(input) + R"(,"output_tokens":)" + std::to_string(output) +
            R"(,"cache_read_input_tokens":0}}})";
    return line;
}

// The counts are running totals, with cached tokens included in the input. The last_token_usage at
// the end is a decoy: its input of 1 must not show up in any result.
std::string codexLine(int input, int cached, int output, std::string_view time = "2025-06-01T10:00:00Z") {
    return R"({"timestamp":")" + std::string(time) +
           R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"cached_input_tokens":)" + std::to_string(cached) +
           R"(,"output_tokens":)" + std::to_string(output) + R"(},"last_token_usage":{"input_tokens":1}}}})";
}

std::string geminiLine(std::string_view id, int input, int cached, int output, int thoughts = 0, int tool = 0) {
    return R"({"id":")" + std::string(id) + R"(","timestamp":"2025-06-01T10:00:00Z","type":"gemini",)" +
           R"("model":"gemini-2.5-pro","tokens":{"input":)" + std::to_string(input) + R"(,"output":)" +
           std::to_string(output) + R"(,"cached":)" + std::to_string(cached) + R"(,"thoughts":)" +
           std::to_string(thoughts) + R"(,"tool":)" + std::to_string(tool) + "}}";
}

// Comparing with a complete Buckets value also fails when an extra day or model has been counted.
Buckets onlyBucket(std::string_view model, TokenUsage usage, std::int64_t day = kJune1) {
    return {{day, model, usage}};
}

TEST(CostMarkers, ValuesAfterMarkers) {
    // The marker is searched as plain text up to and including the opening quote, with no JSON
    // parsing, so nesting is ignored and the value ends at the next quote.
    EXPECT_EQ(stringValue("\"m\":\"", R"({"m":"a","m":"b"})"), "a");  // first occurrence wins
    EXPECT_EQ(stringValue("\"m\":\"", R"({"x":{"m":"nested"}})"), "nested");
    EXPECT_EQ(stringValue("\"m\":\"", R"({"m":"say \"hi\""})"), "say \\");  // escapes are not decoded
    // Empty, unterminated and differently cased fields all read as absent.
    EXPECT_FALSE(stringValue("\"m\":\"", R"({"m":""})"));
    EXPECT_FALSE(stringValue("\"m\":\"", R"({"m":"unterminated)"));
    EXPECT_FALSE(stringValue("\"m\":\"", R"({"M":"a"})"));

    EXPECT_EQ(objectBody("\"u\":{", R"({"u":{"a":{"b":1},"c":2},"d":3})"), R"("a":{"b":1},"c":2)");
    // Braces inside a string do not count towards the depth, and the escaped quote does not end
    // that string.
    EXPECT_EQ(objectBody("\"u\":{", R"({"u":{"s":"}{\"}","n":1}})"), R"("s":"}{\"}","n":1)");
    EXPECT_FALSE(objectBody("\"u\":{", R"({"u":{"a":{"b":1})"));  // cut off
    EXPECT_FALSE(objectBody("\"u\":{", R"({"v":{}})"));
    // Escapes, quotes and braces at every offset against the blocks the walk reads.
    for (std::size_t pad = 0; pad < 40; ++pad) {
        // Both kinds of escape matter here: \" stays inside the string, while in \\" the backslash
        // itself is escaped and the quote does close it. Mistaking one for the other would count
        // the wrong braces.
        const std::string body = R"("a":")" + std::string(pad, 'x') + R"(\"}{\\","b":{"c":"\\"},"d":1)";
        const std::string line = R"({"u":{)" + body + R"(},"e":2})";
        EXPECT_EQ(objectBody("\"u\":{", line), body) << pad;
        // The last eight characters are },"e":2} so the cut removes the brace that closes "u", and
        // the walk reaches the end without finding one.
        EXPECT_FALSE(objectBody("\"u\":{", line.substr(0, line.size() - 8))) << pad;
    }

    // Digits must follow the marker directly, so a space or a minus sign gives no value. Reading
    // stops at the first other character, which turns 12.7 into 12, and a number too large for 64
    // bits is held at the maximum.
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {R"("n":1234,)", 1234},
        {R"("n":12.7)", 12},
        {R"("n":007)", 7},
        {R"("n": 5)", std::nullopt},
        {R"("n":-5)", std::nullopt},
        {R"("n":)", std::nullopt},
        {R"("n":99999999999999999999999)", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(intValue("\"n\":", c.text), c.value) << c.text;
}

// The first 19 characters are read by position and whatever follows is ignored, including an
// offset. Days up to 31 are accepted in any month and roll over, so February 31st becomes March
// 3rd, and second 60 runs into the next minute: the 1969 case comes to exactly 0. Month 13, hour
// 24 and a text of 18 characters are refused.
TEST(CostMarkers, FixedPositionTimestamps) {
    struct Case {
        std::string_view text;
        std::optional<double> seconds;
    } cases[] = {
        {"2025-06-01T10:00:00.000Z", kJune1 * 86400.0 + 36000},
        {"2025-06-01T23:30:00+02:00", kJune1 * 86400.0 + 84600},  // read as UTC
        {"2025-02-31T10:00:00Z", 20150 * 86400.0 + 36000},        // March 3
        {"1969-12-31T23:59:60", -86400.0 + 86399 + 1},
        {"2025-13-01T10:00:00Z", std::nullopt},
        {"2025-06-01T24:00:00Z", std::nullopt},
        {"2025-06-0xT10:00:00Z", std::nullopt},
        {"2025-06-01T10:00:0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseISOTimestamp(c.text), c.seconds) << c.text;
    EXPECT_EQ(timestampSeconds(R"({"a":1,"timestamp":"1970-01-02T00:00:01Z"})"), 86401.0);
    EXPECT_FALSE(timestampSeconds(R"({"time":"1970-01-02T00:00:01Z"})"));
}

TEST(CostMarkers, DayOfLineInTheScanZone) {
    const std::string line = R"({"timestamp":"2025-06-01T23:30:00Z"})";
    EXPECT_EQ(dayOfLine(line, line, kUtc), kJune1);
    // 23:30Z is 01:30 on the next day at two hours east, so the same line falls on another day.
    EXPECT_EQ(dayOfLine(line, line, TimeZone::fixedOffset(2 * 3600)), kJune1 + 1);
    EXPECT_EQ(dayOfLine("{}", line, kUtc), kJune1);  // from the tail when the head has none
}

TEST(ClaudeLines, RepeatedMessageCountsOnce) {
    const auto a = claudeLine("A", 10, 5), b = claudeLine("B", 1, 1);
    EXPECT_EQ(fold({a, a}, "claude").buckets, onlyBucket("claude-opus-4", {10, 5, 0, 0}));
    // Only the last id is remembered.
    EXPECT_EQ(fold({a, b, a}, "claude").buckets, onlyBucket("claude-opus-4", {21, 11, 0, 0}));
    // Lines without an id are always counted.
    const auto noId = claudeLine("", 2, 2);
    EXPECT_EQ(fold({noId, noId}, "claude").buckets, onlyBucket("claude-opus-4", {4, 4, 0, 0}));

    const auto record = fold({a, b}, "claude");
    // The id is kept without its "msg_" prefix.
    EXPECT_EQ(record.lastMessageID, "B");
    EXPECT_EQ(record.lastModel, "claude-opus-4");
}

TEST(ClaudeLines, AllClassesAndModels) {
    const std::string full =
        R"({"type":"assistant","timestamp":"2025-06-01T10:00:00Z","message":{"id":"msg_X","model":"m1",)"
        R"("usage":{"input_tokens":3,"cache_creation_input_tokens":40,"cache_read_input_tokens":500,)"
        R"("output_tokens":6000,"server_tool_use":{"web_search_requests":0}}}})";
    const auto noModel = claudeLine("Y", 1, 1, "");
    // A line without a model takes the one remembered from before. The first has nothing to fall
    // back on and goes to "unknown"; the last joins "m1", giving 3 + 7 = 10 input.
    auto record = fold({noModel, full, claudeLine("Z", 7, 0, "")}, "claude");
    EXPECT_EQ(record.buckets, (Buckets{{kJune1, "unknown", {1, 1, 0, 0}},
                                       {kJune1, "m1", {10, 6000, 500, 40}}}));
}

TEST(ClaudeLines, NothingToCount) {
    const auto counted = claudeLine("A", 10, 5);
    // Zero counts leave the message id alone, so the repeat of A is still skipped.
    auto record = fold({counted, claudeLine("B", 0, 0), counted}, "claude");
    EXPECT_EQ(record.lastMessageID, "A");
    EXPECT_EQ(record.buckets, onlyBucket("claude-opus-4", {10, 5, 0, 0}));

    const auto userLine = R"({"type":"user","timestamp":"2025-06-01T10:00:00Z","usage":{"input_tokens":9}})";
    // Usage alone is not enough: the line must also be marked as coming from the assistant.
    EXPECT_TRUE(fold({userLine}, "claude").buckets.empty());

    // A line without a usable time still moves the memory; its usage is lost.
    record = fold({claudeLine("C", 4, 4, "m2", "2025-06-01 10:00")}, "claude");
    EXPECT_TRUE(record.buckets.empty());
    EXPECT_EQ(record.lastMessageID, "C");
    EXPECT_EQ(record.lastModel, "m2");
}

TEST(ClaudeLines, LongLinesAreSearchedAtTheirEnds) {
    const std::string padding = R"("text":")" + std::string(300000, 'x') + R"(",)";
    const std::string usage = R"("usage":{"input_tokens":10,"output_tokens":5})";
    const std::string time = R"("timestamp":"2025-06-01T10:00:00Z",)";
    // Type marker in the head, usage in the tail.
    const std::string tailUsage = R"({"type":"assistant",)" + time + padding + usage + "}";
    // The time is found in the head and the usage in the tail. No model is named anywhere, hence
    // "unknown".
    EXPECT_EQ(fold({tailUsage}, "claude").buckets, onlyBucket("unknown", {10, 5, 0, 0}));
    // Type marker past the head.
    const std::string lateType = "{" + time + padding + R"("type":"assistant",)" + usage + "}";
    EXPECT_TRUE(fold({lateType}, "claude").buckets.empty());
    // A cwd only in the middle is never seen.
    const std::string middleCwd = R"({"a":")" + std::string(150000, 'x') + R"(","cwd":"/p","b":")" +
                                  std::string(150000, 'x') + R"("})";
    // The cwd lies about 150000 bytes from either end, outside both stretches that are searched.
    EXPECT_FALSE(fold({middleCwd}, "claude").cwd);
}

TEST(CodexLines, RunningTotalsCountGrowth) {
    auto record = fold({codexLine(1000, 400, 10), codexLine(1500, 600, 30)}, "codex");
    // Net input is 1000 - 400 = 600 and then 1500 - 600 = 900. The first total counts in full and
    // the second adds its growth of 300, so the sum equals the last total.
    EXPECT_EQ(record.buckets, onlyBucket("unknown", {900, 30, 600, 0}));
    EXPECT_EQ(record.codexTotal, (TokenUsage{900, 30, 600, 0}));

    // A total that fell adds nothing and becomes the baseline.
    record = fold({codexLine(1000, 400, 10), codexLine(100, 0, 5), codexLine(300, 0, 6)}, "codex");
    // After the drop the baseline is 100 input and 5 output, so the third line adds 200 and 1: 600
    // + 200 = 800 and 10 + 1 = 11. The 400 cached tokens counted earlier stay.
    EXPECT_EQ(record.buckets, onlyBucket("unknown", {800, 11, 400, 0}));
    EXPECT_EQ(record.codexTotal, (TokenUsage{300, 6, 0, 0}));

    // Input below the cached count nets to zero.
    EXPECT_EQ(fold({codexLine(100, 400, 1)}, "codex").buckets, onlyBucket("unknown", {0, 1, 400, 0}));
}

TEST(CodexLines, ModelFromAnyLine) {
    const std::string context =
        R"({"timestamp":"2025-06-01T09:00:00Z","type":"turn_context","payload":{"model":"gpt-5"}})";
    auto record = fold({context, codexLine(10, 0, 1), R"({"payload":{"model":"o3"}})", codexLine(20, 0, 2)}, "codex");
    // A change of model does not reset the running total: the second total of 20 adds 10 to "o3",
    // not 20.
    EXPECT_EQ(record.buckets,
              (Buckets{{kJune1, "gpt-5", {10, 1, 0, 0}}, {kJune1, "o3", {10, 1, 0, 0}}}));
    // The total is read from the head only.
    const std::string late = R"({"timestamp":"2025-06-01T09:00:00Z","x":")" + std::string(300000, 'y') + "\"," +
                             codexLine(10, 0, 1).substr(1);
    // The timestamp is still in the head, so the missing count comes from the position of the
    // total alone.
    EXPECT_TRUE(fold({late}, "codex").buckets.empty());
}

TEST(GeminiLines, RewrittenMessagesCountGrowth) {
    auto record = fold({geminiLine("m1", 100, 0, 10), geminiLine("m1", 150, 0, 10), geminiLine("m1", 150, 0, 10)},
                       "gemini");
    // Growth is measured per message id: 100 first, then 50 for the rewrite, then 0 for the
    // identical repeat.
    EXPECT_EQ(record.buckets, onlyBucket("gemini-2.5-pro", {150, 10, 0, 0}));
    EXPECT_EQ(record.geminiCredited, (std::map<std::string, TokenUsage>{{"m1", {150, 10, 0, 0}}}));

    // Net input = input + tool − cached; output includes thoughts.
    record = fold({geminiLine("m2", 80, 50, 20, 5, 30)}, "gemini");
    // Input is 80 + 30 - 50 = 60 and output 20 + 5 = 25.
    EXPECT_EQ(record.buckets, onlyBucket("gemini-2.5-pro", {60, 25, 50, 0}));

    // Shrunk counts are stored as credited but take nothing away.
    record = fold({geminiLine("m3", 100, 0, 10), geminiLine("m3", 50, 0, 20)}, "gemini");
    // Each class is compared on its own: input fell from 100 to 50 and adds nothing, while output
    // rose from 10 to 20 and still adds 10.
    EXPECT_EQ(record.buckets, onlyBucket("gemini-2.5-pro", {100, 20, 0, 0}));
    EXPECT_EQ((*record.geminiCredited)["m3"], (TokenUsage{50, 20, 0, 0}));
}

TEST(GeminiLines, LinesThatAddNothing) {
    const std::string user = R"({"id":"u1","timestamp":"2025-06-01T10:00:00Z","type":"user","tokens":{"input":5}})";
    const std::string noId = R"({"timestamp":"2025-06-01T10:00:00Z","type":"gemini","model":"g","tokens":{"input":5}})";
    auto record = fold({user, noId}, "gemini");
    EXPECT_TRUE(record.buckets.empty());
    EXPECT_FALSE(record.lastModel);  // no id: the model is not taken either
    // The map stays absent rather than empty until a message is credited. Claude lines differ
    // here: without an id they are counted every time.
    EXPECT_FALSE(record.geminiCredited);
}

TEST(CostLines, FoldingIntoTheRecord) {
    const std::string withCwd = R"({"type":"user","cwd":"/home/u/proj","timestamp":"2025-06-01T10:00:00Z"})";
    const std::string otherCwd = R"({"type":"user","cwd":"/elsewhere"})";
    const std::string indented = " " + claudeLine("A", 10, 10);
    // The first cwd found stays, so "/elsewhere" is not taken. Empty lines and lines that do not
    // start with their JSON object add nothing.
    auto record = fold({"", indented, R"({"type":"user"})", withCwd, otherCwd, claudeLine("B", 1, 2)}, "claude");
    EXPECT_EQ(record.kind, "claude");
    EXPECT_EQ(record.cwd, "/home/u/proj");
    EXPECT_EQ(record.buckets, onlyBucket("claude-opus-4", {1, 2, 0, 0}));  // the indented line is skipped

    // A continued read starts from the seed's memory.
    auto continued = fold({claudeLine("B", 1, 2), claudeLine("C", 3, 3)}, "claude", record);
    // The seed remembers B as its last message, so the repeated B is skipped and just C is added:
    // 1 + 3 = 4 input, 2 + 3 = 5 output.
    EXPECT_EQ(continued.cwd, "/home/u/proj");
    EXPECT_EQ(continued.buckets, onlyBucket("claude-opus-4", {4, 5, 0, 0}));

    // Any kind other than claude and gemini reads as Codex.
    EXPECT_EQ(fold({codexLine(5, 0, 1)}, "other").buckets, onlyBucket("unknown", {5, 1, 0, 0}));
    // The title is present after any read, even of no lines.
    EXPECT_EQ(fold({}, "gemini").title, SessionHistory::TitleScan{});
}

TEST(CostLines, GathersTheTitleAcrossReads) {
    const std::string prompt = R"({"type":"user","message":{"role":"user","content":"Fix the login form"}})";
    auto record = fold({claudeLine("A", 1, 1)}, "claude");
    // The title is dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(record.title);
    EXPECT_EQ(record.title->probes, 1);
    EXPECT_FALSE(record.title->resolved());

    record = fold({prompt, R"({"type":"ai-title","aiTitle":"Login form fix"})"}, "claude", record);
    // The prompt is still recorded when a generated title turns up in the same read, but
    // resolved() prefers the generated one.
    EXPECT_EQ(record.title->firstPrompt, "Fix the login form");
    EXPECT_EQ(record.title->probes, 2);  // carried on from the first read
    EXPECT_EQ(record.title->resolved(), "Login form fix");

    // A kind that names no provider gathers no title.
    EXPECT_EQ(fold({prompt}, "other").title, SessionHistory::TitleScan{});
}

}  // namespace
}  // namespace orvane::CostService
