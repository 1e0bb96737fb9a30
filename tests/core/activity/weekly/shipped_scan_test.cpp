/*
 * Checks how ShippedScan turns the JSON lines of a session transcript into ShippedFileStats.
 * completeLines cuts raw bytes into finished lines and says how many bytes they took; aggregate
 * folds such lines into counts, a folder and activity intervals. Given an earlier record and the
 * last Claude message id, aggregate continues from them, so a growing file can be scanned piece by
 * piece. The shorter call without those two arguments returns the stats alone.
 */
#include "core/activity/weekly/shipped_scan.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/foundation/json.hpp"
#include "core/foundation/time.hpp"

namespace orvane {
namespace {

// Binary mode matters because the cut test below works with exact byte offsets.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/weekly/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& bytes) { return ShippedScan::completeLines(bytes).lines; }

// Seconds since 1970 for a UTC time in June 2025, the month the fixtures' expected intervals lie
// in.
double at(int day, int hour, int minute, int second) {
    return static_cast<double>(daysFromCivil(2025, 6, day)) * 86400.0 + hour * 3600 + minute * 60 + second;
}

TEST(ShippedScan, ClaudeTranscript) {
    auto result = ShippedScan::aggregate(linesOf(readFixture("claude.jsonl")), "claude", std::nullopt, std::nullopt);
    // The fields are kind, folder, prompts, tool calls, output tokens and intervals. The silence
    // from 09:05:01 to 10:00:00 is long enough to split the session into two intervals.
    const ShippedFileStats want{
        "claude", "/home/ana/shop", 2, 3, 210,
        {{at(2, 9, 0, 0), at(2, 9, 5, 1)}, {at(2, 10, 0, 0), at(2, 10, 2, 0)}},
    };
    EXPECT_EQ(result.stats, want);
    EXPECT_EQ(result.lastClaudeMessageID, "01Cc");
}

TEST(ShippedScan, CodexTranscript) {
    auto stats = ShippedScan::aggregate(linesOf(readFixture("codex.jsonl")), "codex");
    const ShippedFileStats want{
        "codex", "/home/ana/api", 2, 2, 480,
        {{at(3, 14, 0, 0), at(3, 14, 3, 2)}, {at(3, 15, 30, 0), at(3, 15, 31, 0)}},
    };
    EXPECT_EQ(stats, want);
}

// The caller stores the size up to the last line feed it scanned, so a line
// still being written is read whole next time: wherever the file is cut, two
// scans give what one does.
TEST(ShippedScan, ContinuingEqualsOneScanWhereverTheFileIsCut) {
    for (const char* name : {"claude.jsonl", "codex.jsonl"}) {
        // Five characters are compared, so "claude.jsonl" gives "claud" and falls to the other
        // branch.
        const std::string kind = std::string(name).substr(0, 5) == "codex" ? "codex" : "claude";
        const std::string bytes = readFixture(name);
        const auto whole = ShippedScan::aggregate(linesOf(bytes), kind, std::nullopt, std::nullopt);
        // Both ends are included, so an empty first scan and an empty second one are covered as
        // well.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            auto first = ShippedScan::completeLines(std::string_view(bytes).substr(0, cut));
            auto r1 = ShippedScan::aggregate(first.lines, kind, std::nullopt, std::nullopt);
            // The second scan starts at consumedBytes, not at the cut, which rereads a
            // half-written line from its beginning.
            auto rest = ShippedScan::completeLines(std::string_view(bytes).substr(first.consumedBytes));
            // The message id has to travel along with the stats: if the cut falls between two
            // lines of the same message, its tokens would otherwise be counted twice. ASSERT stops
            // at the first bad cut instead of reporting one failure per byte.
            auto r2 = ShippedScan::aggregate(rest.lines, kind, r1.stats, r1.lastClaudeMessageID);
            ASSERT_EQ(r2, whole) << name << " cut at byte " << cut;
        }
    }
}

TEST(ShippedScan, CompleteLinesKeepsOnlyTerminatedLines) {
    auto c = ShippedScan::completeLines("{\"a\":1}\n\n{\"b\":\"out");
    EXPECT_EQ(c.lines, (std::vector<std::string>{"{\"a\":1}", ""}));
    // Seven bytes of the first object plus two line feeds make 9. The blank line is kept as an
    // empty string, and the open third line is neither returned nor consumed.
    EXPECT_EQ(c.consumedBytes, 9u);
    EXPECT_EQ(ShippedScan::completeLines("no feed").consumedBytes, 0u);
    EXPECT_TRUE(ShippedScan::completeLines("").lines.empty());
}

TEST(ShippedScan, LineRules) {
    const std::string ts = R"("timestamp":"2025-06-02T09:00:00Z")";
    // Builds an assistant line without blanks between keys and values; the message id and the
    // content of the usage object are up to the caller.
    auto assistant = [](std::string id, std::string usage) {
        return R"({"type":"assistant","message":{"id":"msg_)" + id + R"(","usage":{)" + usage + "}}}";
    };
    struct Case {
        const char* name;
        std::string kind;
        std::vector<std::string> lines;
        std::int64_t prompts, toolCalls, outputTokens;
    };
    // Only the latest message id is remembered, so ids 1, 2, 1 give 57 + 1 + 57 = 115 tokens. Tool
    // uses are counted on every line, repeated id or not. Of the six user lines only the plain
    // "hi" is a prompt. For codex, 900 from the last usage and 5000 without the total key are
    // passed over, leaving 20.
    const Case cases[] = {
        {"repeated message id counts once", "claude",
         {assistant("1", R"("output_tokens":57)"), assistant("1", R"("output_tokens":57)")}, 0, 0, 57},
        {"another message between repeats counts twice", "claude",
         {assistant("1", R"("output_tokens":57)"), assistant("2", R"("output_tokens":1)"),
          assistant("1", R"("output_tokens":57)")},
         0, 0, 115},
        {"blank after the token key counts nothing and keeps the id", "claude",
         {assistant("1", R"("output_tokens": 57)"), assistant("1", R"("output_tokens":57)")}, 0, 0, 57},
        {"tool uses count on a repeated id", "claude",
         {assistant("1", R"("output_tokens":5)"),
          R"({"type":"assistant","message":{"id":"msg_1","content":[{"type":"tool_use"},{"type":"tool_use"}]}})"},
         0, 2, 5},
        {"no message id: tools count, tokens do not", "claude",
         {R"({"type":"assistant","content":[{"type":"tool_use"}],"usage":{"output_tokens":9}})"}, 0, 1, 0},
        {"unclosed message id", "claude", {R"({"type":"assistant","id":"msg_1)"}, 0, 0, 0},
        {"user prompt and excluded user lines", "claude",
         {R"({"type":"user","content":"hi"})", R"({"type":"user","isSidechain":true})",
          R"({"type":"user","toolUseResult":{}})", R"({"type":"user","content":[{"type":"tool_result"}]})",
          R"({"type":"user","isMeta":true})", R"({"type":"user","content":"<local-command-stdout>"})"},
         1, 0, 0},
        {"leading blank skips the line", "claude", {R"( {"type":"user"})", R"(x{"type":"user"})"}, 0, 0, 0},
        {"codex counts; output line is no call", "codex",
         {R"({"payload":{"type":"user_message"}})", R"({"payload":{"type":"function_call"}})",
          R"({"payload":{"type":"function_call_output"}})"},
         1, 1, 0},
        {"codex tokens only after the total key", "codex",
         {R"({"last_token_usage":{"output_tokens":900},"total_token_usage":{"output_tokens":20}})",
          R"({"output_tokens":5000})"},
         0, 0, 20},
        {"digits saturate", "claude", {assistant("1", R"("output_tokens":99999999999999999999999)")}, 0, 0,
         std::numeric_limits<std::int64_t>::max()},
        {"other kinds count nothing", "gemini",
         {R"({"type":"user","content":"hi"})", assistant("1", R"("output_tokens":5)")}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto s = ShippedScan::aggregate(c.lines, c.kind);
        // The kind is handed through even when it is one for which nothing is counted.
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.prompts, c.prompts) << c.name;
        EXPECT_EQ(s.toolCalls, c.toolCalls) << c.name;
        EXPECT_EQ(s.outputTokens, c.outputTokens) << c.name;
    }
}

TEST(ShippedScan, TimestampsAndFolder) {
    // The first line starts with blanks and is skipped, so 08:00 opens no interval. The folder
    // comes from the first line that has one and ends at the next quote, even an escaped one,
    // hence /a/b followed by a backslash. The unreadable time adds nothing, and the two equal
    // times form one interval of zero length.
    const std::vector<std::string> lines = {
        R"(  {"timestamp":"2025-06-02T08:00:00Z"})",
        R"({"cwd":"/a/b\"c","timestamp":"2025-06-02T09:00:00Z"})",
        R"({"cwd":"/later","timestamp":"not a time"})",
        R"({"type":"user","timestamp":"2025-06-02T09:00:00Z"})",
    };
    // Time and folder are collected for an unknown kind too, although the user line isn't counted
    // as a prompt.
    auto s = ShippedScan::aggregate(lines, "gemini");
    EXPECT_EQ(s.cwd, "/a/b\\");
    EXPECT_EQ(s.intervals, (std::vector<ActivityInterval>{{at(2, 9, 0, 0), at(2, 9, 0, 0)}}));
    EXPECT_EQ(s.totalSeconds(), 0);
    EXPECT_EQ(s.prompts, 0);

    // A folder string that is never closed yields no folder.
    EXPECT_FALSE(ShippedScan::aggregate(std::vector<std::string>{R"({"cwd":"/open)"}, "claude").cwd);
}

TEST(ShippedScan, Resuming) {
    const ShippedFileStats earlier{"codex", "/p", 1, 2, 700, {{1000, 1100}, {5000, 5000}}};
    const std::vector<std::string> lines = {
        R"({"cwd":"/other","total_token_usage":{"output_tokens":650},"timestamp":"1970-01-01T00:20:00Z"})",
    };
    // Kind and folder stay those of the first scan; the running total never falls.
    auto r = ShippedScan::aggregate(lines, "codex", earlier, std::nullopt);
    EXPECT_EQ(r.stats, (ShippedFileStats{"codex", "/p", 1, 2, 700, {{1000, 1200}, {5000, 5000}}}));

    // The kind of the earlier record wins over the argument. No line carries a message id, so "x"
    // comes back unchanged.
    auto claude = ShippedScan::aggregate(lines, "claude", earlier, "x");
    EXPECT_EQ(claude.stats.kind, "codex");
    EXPECT_EQ(claude.stats.outputTokens, 700);
    EXPECT_EQ(claude.lastClaudeMessageID, "x");

    // No lines: the record comes back sorted and merged.
    const ShippedFileStats unsorted{"claude", std::nullopt, 0, 0, 0, {{900, 950}, {100, 200}, {450, 600}}};
    // Sorted, the gaps are 450 - 200 = 250 and 900 - 600 = 300; both join, which leaves 100 to
    // 950.
    EXPECT_EQ(ShippedScan::aggregate(std::vector<std::string>{}, "claude", unsorted, std::nullopt).stats.intervals,
              (std::vector<ActivityInterval>{{100, 950}}));
}

TEST(ShippedScan, MergeIntervals) {
    EXPECT_TRUE(ShippedScan::mergeIntervals({}, 300).empty());
    // Single moments, in no order: 0, 200 and 500 lie at most 300 s apart and join, while 900
    // comes 400 s later and becomes an interval of its own with no length.
    EXPECT_EQ(ShippedScan::mergeIntervals({900, 0, 200, 500}, 300),
              (std::vector<ActivityInterval>{{0, 500}, {900, 900}}));

    struct Case { const char* name; std::vector<ActivityInterval> in, out; };
    // The contained case guards the end of a merged interval: it has to be the larger of the two
    // ends, as taking the later interval's end would shrink 0 to 1000 down to 0 to 20.
    const Case cases[] = {
        {"empty", {}, {}},
        {"gap of 250 joins", {{100, 200}, {450, 600}}, {{100, 600}}},
        {"gap of 301 stays apart", {{100, 200}, {501, 600}}, {{100, 200}, {501, 600}}},
        {"contained", {{0, 1000}, {10, 20}}, {{0, 1000}}},
        {"sorted by start", {{2000, 2100}, {0, 10}}, {{0, 10}, {2000, 2100}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ShippedScan::mergeIntervalList(c.in, 300), c.out) << c.name;
}

TEST(ShippedFileStats, Json) {
    const ShippedFileStats full{"claude", "/p", 1, 2, 3, {{1.5, 2.5}}};
    const ShippedFileStats bare{"codex", std::nullopt, 0, 0, 0, {}};
    // Keys are expected in alphabetical order, and an absent folder is left out rather than
    // written as null.
    EXPECT_EQ(full.toJson().dump(), R"({"cwd":"/p","intervals":[[1.5,2.5]],"kind":"claude","outputTokens":3,"prompts":1,"toolCalls":2})");
    EXPECT_FALSE(bare.toJson().contains("cwd"));

    json::Parser parser;
    auto read = [&](const std::string& text) { return ShippedFileStats::fromJson(*parser.parse(text)); };
    EXPECT_EQ(read(full.toJson().dump()), full);
    EXPECT_EQ(read(R"({"kind":"codex","prompts":0,"toolCalls":0,"outputTokens":0,"intervals":[]})"), bare);
    // Reading is more lenient than writing: a null folder counts as absent, 0.0 passes as a whole
    // number and unknown keys are ignored.
    EXPECT_EQ(read(R"({"kind":"codex","cwd":null,"prompts":0.0,"toolCalls":0,"outputTokens":0,"intervals":[],"x":1})"),
              bare);
    // A damaged interval of one number is dropped.
    EXPECT_EQ(read(R"({"kind":"codex","prompts":0,"toolCalls":0,"outputTokens":0,"intervals":[[5],[1,2]]})")->intervals,
              (std::vector<ActivityInterval>{{1, 2}}));

    // Each text is valid JSON with one thing wrong, and that rejects the whole record. An interval
    // of two strings is among them, unlike the interval of one number above, which is merely
    // dropped.
    const char* unreadable[] = {
        R"({"prompts":0,"toolCalls":0,"outputTokens":0,"intervals":[]})",
        R"({"kind":"c","prompts":"1","toolCalls":0,"outputTokens":0,"intervals":[]})",
        R"({"kind":"c","prompts":1.5,"toolCalls":0,"outputTokens":0,"intervals":[]})",
        R"({"kind":"c","cwd":5,"prompts":0,"toolCalls":0,"outputTokens":0,"intervals":[]})",
        R"({"kind":"c","prompts":0,"toolCalls":0,"outputTokens":0,"intervals":[["1","2"]]})",
        R"({"kind":"c","prompts":0,"toolCalls":0,"outputTokens":0,"intervals":{}})",
        R"([])",
    };
    for (const char* text : unreadable) EXPECT_FALSE(read(text)) << text;
}

}  // namespace
}  // namespace orvane
