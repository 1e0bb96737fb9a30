/*
 * Checks how lines of a Claude transcript become a list of ToolEvents. Small builders assemble
 * JSON lines as text, claude() passes them to ToolTrace::events, and the tests compare the
 * resulting events. A tool_use block opens an event and a later tool_result with the same id
 * completes it with outcome, duration and error text, so line order matters. Further tests cover
 * the raw reading used for broken or huge lines, and the event store with its size limit.
 */
#include "core/activity/trace/tool_trace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity/trace/trace_reader.hpp"
#include "tests/core/activity/trace/trace_test_support.hpp"

namespace orvane {
namespace {

using tracetest::at;
using tracetest::kEllipsis;
using tracetest::secondsAt;

// An assistant line holding the given content blocks.
std::string assistantLine(int second, const std::string& blocks, const std::string& extra = "") {
    // Both arguments are pasted in as JSON text: blocks must already be separated by commas, and
    // extra must be a top-level member that ends with its own comma.
    return R"({"type":"assistant",)" + extra + R"("timestamp":")" + at(second) +
           R"(","message":{"role":"assistant","content":[)" + blocks + "]}}";
}
std::string useBlock(const std::string& id, const std::string& name, const std::string& input = "{}") {
    // The input is inserted unquoted, so a caller can pass an object, or a bare string to test an
    // input of the wrong shape.
    return R"({"type":"tool_use","id":")" + id + R"(","name":")" + name + R"(","input":)" + input + "}";
}
std::string callLine(int second, const std::string& id, const std::string& name, const std::string& input = "{}") {
    return assistantLine(second, useBlock(id, name, input));
}
std::string resultLine(int second, const std::string& id, const std::string& fields = "") {
    // fields lands right after the tool_use_id value, so it must start with a comma.
    return R"({"type":"user","timestamp":")" + at(second) +
           R"(","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":")" + id + "\"" + fields +
           "}]}}";
}

std::vector<ToolEvent> claude(const std::vector<std::string>& lines) {
    // The events come back in the order of their calls, which the index checks below rely on.
    return ToolTrace::events(lines, ToolTrace::Provider::claude);
}

TEST(ToolTraceClaude, NothingWithoutJsonLines) {
    EXPECT_TRUE(claude({}).empty());
    // A leading blank is not trimmed away.
    EXPECT_TRUE(claude({"", "not json", " " + callLine(1, "t1", "Bash"), "\t" + callLine(1, "t2", "Read")}).empty());
}

TEST(ToolTraceClaude, PairsCallWithItsResult) {
    auto events = claude({
        R"({"type":"user","timestamp":")" + at(0) + R"(","message":{"content":"hi"}})",
        callLine(2, "t1", "Bash", R"({"command":"ls -la","description":"List"})"),
        resultLine(5, "t1", R"(,"content":"ok","is_error":false)"),
    });
    // The opening user line has plain string content and yields no event.
    ASSERT_EQ(events.size(), 1u);
    // The command becomes the target, not the description. The event keeps the time of the call,
    // and the duration is the result's time minus that: 5 - 2 = 3.
    EXPECT_EQ(events[0], (ToolEvent{.id = "t1", .name = "Bash", .category = ToolCategory::execute,
                                    .target = "ls -la", .timestamp = secondsAt(2), .isSidechain = false,
                                    .succeeded = true, .durationSeconds = 3.0, .error = std::nullopt}));
    EXPECT_FALSE(events[0].isRunning());
    EXPECT_FALSE(events[0].failed());
}

TEST(ToolTraceClaude, ResultOutcomes) {
    // Longer than the 240 characters kept of an error, to force a cut.
    const std::string longText(300, 'x');
    struct Case { const char* name; std::string fields; bool succeeded; std::optional<std::string> error; };
    // Failure needs is_error to be the boolean true; the string "true" counts as success, and then
    // the content is not kept as an error. Error text comes from a string or from the first block
    // with text, so the image block is passed over. An array with a non-object element gives no
    // text, yet the event still counts as failed.
    const Case cases[] = {
        {"no is_error", R"(,"content":"fine")", true, std::nullopt},
        {"is_error as a string", R"(,"is_error":"true","content":"boom")", true, std::nullopt},
        {"string content", R"(,"is_error":true,"content":"Exit code 1\n  not found")", false, "Exit code 1 not found"},
        {"text blocks, first wins", R"(,"is_error":true,"content":[{"type":"image"},{"type":"text","text":")" +
             longText + R"("},{"type":"text","text":"second"}])", false, std::string(240, 'x') + kEllipsis},
        {"blank text", R"(,"is_error":true,"content":"  \n ")", false, std::nullopt},
        {"array with a non-object", R"(,"is_error":true,"content":[{"text":"a"},1])", false, std::nullopt},
        {"no content", R"(,"is_error":true)", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto events = claude({callLine(1, "t1", "Read"), resultLine(2, "t1", c.fields)});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].succeeded, c.succeeded) << c.name;
        EXPECT_EQ(events[0].error, c.error) << c.name;
    }
}

TEST(ToolTraceClaude, ResultTimingAndOrder) {
    // A result stamped before its call sets the outcome but no duration.
    auto early = claude({callLine(9, "t1", "Read"), resultLine(4, "t1")});
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].succeeded, true);
    // 4 - 9 would be negative, so the duration stays unset while the outcome is kept.
    EXPECT_EQ(early[0].durationSeconds, std::nullopt);

    // A result whose call lies outside the lines is ignored; the later call stays running.
    auto orphan = claude({resultLine(1, "t1", R"(,"is_error":true,"content":"x")"), callLine(2, "t1", "Read")});
    ASSERT_EQ(orphan.size(), 1u);
    EXPECT_TRUE(orphan[0].isRunning());

    // A second result overwrites the first and clears its error text.
    auto twice = claude({callLine(1, "t1", "Bash"), resultLine(2, "t1", R"(,"is_error":true,"content":"no")"),
                         resultLine(4, "t1")});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].succeeded, true);
    EXPECT_EQ(twice[0].error, std::nullopt);
    // Measured from the call to the second result, 4 - 1, and not from the first result.
    EXPECT_EQ(twice[0].durationSeconds, 3.0);
}

// A repeated id is dropped whether it comes in the same line or a later one, and the first call
// keeps its name, target and time. Upserting directly into the store behaves the other way and
// replaces the event.
TEST(ToolTraceClaude, FirstCallWithAnIdWins) {
    auto events = claude({
        assistantLine(1, useBlock("t1", "Read", R"({"file_path":"a"})") + "," +
                             useBlock("t1", "Write", R"({"file_path":"b"})")),
        callLine(3, "t1", "Bash", R"({"command":"c"})"),
        callLine(4, "t2", "Grep", R"({"pattern":"p"})"),
    });
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Read");
    EXPECT_EQ(events[0].target, "a");
    EXPECT_EQ(events[0].timestamp, secondsAt(1));
    EXPECT_EQ(events[1].id, "t2");
}

TEST(ToolTraceClaude, KeepsTheEarliestCalls) {
    std::vector<std::string> lines;
    // One call more than the limit: t0 to t4000 are 4,001 calls, so t4000 finds no room.
    for (int i = 0; i <= 4000; ++i) lines.push_back(callLine(1, "t" + std::to_string(i), "Read"));
    // The result of the dropped call has no event to land on, while the last stored call still
    // accepts its result after the list is full.
    lines.push_back(resultLine(2, "t4000", R"(,"is_error":true)"));
    lines.push_back(resultLine(2, "t3999", R"(,"is_error":true)"));
    auto events = claude(lines);
    ASSERT_EQ(events.size(), ToolTrace::maxEvents);
    EXPECT_EQ(events.front().id, "t0");
    EXPECT_EQ(events.back().id, "t3999");
    EXPECT_TRUE(events.back().failed());
}

TEST(ToolTraceClaude, Targets) {
    // A raw string, so each \n here is a JSON escape that turns into a line break when the line is
    // decoded.
    const std::string script = R"("set -e\nfor f in *; do\n  echo $f\ndone\n)" + std::string(400, 'y') + "\"";
    struct Case { const char* name; std::string input; std::optional<std::string> target; };
    // The target is the first usable value among the known input keys, in the reader's own order
    // of keys and not that of the JSON: file_path beats a command written before it. Blank
    // strings, numbers and arrays with a non-string element are passed over in favour of the next
    // key. The script is cut at 300 characters before its gaps collapse: its head takes 37, which
    // leaves 263 of the y's.
    const Case cases[] = {
        {"file path before command", R"({"command":"cat a","file_path":"/w/a.txt"})", "/w/a.txt"},
        {"empty value passed over", R"({"file_path":"","pattern":"TODO"})", "TODO"},
        {"blank value passed over", R"({"file_path":" \n","url":"https://x"})", "https://x"},
        {"array of strings", R"({"command":["git","status"]})", "git status"},
        {"array with a number passed over", R"({"command":["rm",1],"prompt":"p"})", "p"},
        {"number passed over", R"({"path":5,"prompt":"go"})", "go"},
        {"multi-line script", R"({"command":)" + script + "}",
         "set -e for f in *; do echo $f done " + std::string(263, 'y') + kEllipsis},
        {"no known key", R"({"other":"x"})", std::nullopt},
        {"input not an object", R"("file_path")", std::nullopt},
    };
    for (const auto& c : cases) {
        auto events = claude({callLine(1, "t1", "Tool", c.input)});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].target, c.target) << c.name;
    }
}

// The flag sits on the line, so both calls of the first line get it and the next line starts
// afresh. As with is_error, the string "true" does not count.
TEST(ToolTraceClaude, SidechainMarksOnlyItsLine) {
    auto events = claude({
        assistantLine(1, useBlock("t1", "Read") + "," + useBlock("t2", "Grep"), R"("isSidechain":true,)"),
        callLine(2, "t3", "Bash"),
        assistantLine(3, useBlock("t4", "Read"), R"("isSidechain":"true",)"),
    });
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].isSidechain);
    EXPECT_TRUE(events[1].isSidechain);
    EXPECT_FALSE(events[2].isSidechain);
    EXPECT_FALSE(events[3].isSidechain);
}

TEST(ToolTraceClaude, SkipsLinesOfAnotherShape) {
    auto events = claude({
        // One non-object element disqualifies the whole content.
        assistantLine(1, useBlock("t1", "Read") + R"(,"text")"),
        // Valid JSON without a message gets no raw reading.
        R"({"type":"tool_use","id":"t2","name":"Read"})",
        R"({"message":{"content":"type \"tool_use\""}})",
        assistantLine(1, R"({"type":"tool_use","id":"t3"},{"type":"tool_use","id":4,"name":"Read"},{"id":"t5","name":"Read"})"),
        assistantLine(2, useBlock("t6", "Read")),
    });
    // The fourth line holds three blocks that each miss one need: a name, an id that is a string,
    // and the tool_use type. The raw reading is kept for lines that fail to parse, so the quoted
    // marker inside ordinary text cannot create a call.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, "t6");
}

TEST(ToolTraceClaude, TimeFromTheTailOfALongLine) {
    // The time sits beyond the first 16,384 characters, so only the tail window finds it.
    const std::string line = R"({"message":{"content":[)" + useBlock("t1", "Read") + R"(,{"type":"text","text":")" +
                             std::string(20'000, 'z') + R"("}]},"timestamp":")" + at(7) + "\"}";
    auto events = claude({line});
    // The line has no top-level type either; the tool_use block inside message is enough for a
    // call.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timestamp, secondsAt(7));
}

TEST(ToolTraceClaude, BrokenLinesReadRaw) {
    // Not JSON: the call is read raw, and a line holding both markers only as a call.
    const std::string brokenCall = R"({"isSidechain":true,"timestamp":")" + at(1) +
                                   R"(","message":{"content":[{"type":"tool_use","id":"t1","name":"Edit","input":{"old":"x","file_path":"src/a\nb.c"}},{"type":"tool_result","tool_use_id":"t0","is_error":true )";
    // Cut off inside the content string, so this line does not parse either.
    const std::string brokenResult = R"({"timestamp":")" + at(4) +
                                     R"(","message":{"content":[{"type":"tool_result","tool_use_id":"t1","is_error":true,"content":"bad )";
    auto events = claude({callLine(0, "t0", "Read"), brokenCall, brokenResult});
    ASSERT_EQ(events.size(), 2u);
    // The failure marker for t0 stands in the same line as the call of t1, and since that line is
    // read as a call, t0 gets no outcome.
    EXPECT_TRUE(events[0].isRunning());
    // The raw reading finds id, name, target, time and the sidechain flag. The escaped line break
    // in the path becomes a space. The raw result sets failure and duration, 4 - 1, but takes over
    // no error text, although "bad" is there.
    EXPECT_EQ(events[1], (ToolEvent{.id = "t1", .name = "Edit", .category = ToolCategory::edit,
                                    .target = "src/a b.c", .timestamp = secondsAt(1), .isSidechain = true,
                                    .succeeded = false, .durationSeconds = 3.0, .error = std::nullopt}));
}

TEST(ToolTraceClaude, HugeLinesAreNeverDecoded) {
    // Valid JSON of 300,000 bytes: decoded, both calls would be seen; read raw,
    // only the one in the first 16,384 characters is.
    const std::string filler = R"({"type":"text","text":")" + std::string(300'000, 'f') + R"("})";
    // The time and t1 stand before the filler, within the head that is searched, and t2 stands
    // behind it.
    const std::string hugeCall = R"({"timestamp":")" + at(1) + R"(","message":{"content":[)" +
                                 useBlock("t1", "Bash", R"({"command":"make\ttest"})") + "," + filler + "," +
                                 useBlock("t2", "Read") + "]}}";
    // Guards the premise of the test: if the threshold rose above this size, the line would be
    // decoded and t2 would show up.
    ASSERT_GT(hugeCall.size(), ToolTrace::hugeLineBytes);

    // A huge result: failure marked only in the tail, the earlier error text cleared.
    const std::string hugeResult = R"({"timestamp":")" + at(6) +
                                   R"(","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":")" +
                                   std::string(300'000, 'r') + R"(","is_error":true}]}})";
    // The ordinary result in the middle first sets the error "first" and a duration of 1, so the
    // huge one has something to overwrite.
    auto events = claude({hugeCall, resultLine(2, "t1", R"(,"is_error":true,"content":"first")"), hugeResult});
    ASSERT_EQ(events.size(), 1u);
    // The duration is 6 - 1 from the later result. The event still counts as failed, but without
    // text, because an error left over from the earlier result would not belong to this one.
    EXPECT_EQ(events[0], (ToolEvent{.id = "t1", .name = "Bash", .category = ToolCategory::execute,
                                    .target = "make test", .timestamp = secondsAt(1), .isSidechain = false,
                                    .succeeded = false, .durationSeconds = 5.0, .error = std::nullopt}));
}

TEST(ToolTraceStore, UpsertReplacesInPlaceEvenWhenFull) {
    // The store keeps a list of events and an index by id, and the two must stay in step.
    ToolTrace::EventStore store;
    for (std::size_t i = 0; i < ToolTrace::maxEvents; ++i)
        ToolTrace::upsert(ToolEvent{.id = "g" + std::to_string(i), .name = "read_file"}, store);
    ToolTrace::upsert(ToolEvent{.id = "g1", .name = "read_file", .succeeded = true}, store);
    ToolTrace::upsert(ToolEvent{.id = "late", .name = "read_file"}, store);
    ASSERT_EQ(store.events.size(), ToolTrace::maxEvents);
    // The replacement keeps its position in the list, so the order of calls survives an update.
    EXPECT_EQ(store.events[1].id, "g1");
    EXPECT_EQ(store.events[1].succeeded, true);
    // A refused event must stay out of the index too, or a later lookup would find an id that has
    // no event.
    EXPECT_FALSE(store.index.contains("late"));
}

}  // namespace
}  // namespace orvane
