/*
 * Feeds invented Gemini session lines to ToolTrace::events and checks the tool events, then tests
 * the helpers for times and error texts directly. A Gemini message holds its calls in a toolCalls
 * list, and each call carries its own status and result, so no later output line has to be paired
 * with it. When a call appears again in a later message, the newer state replaces the older. Very
 * long lines are searched as raw text.
 */
#include "core/activity/trace/gemini_trace_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/json.hpp"
#include "tests/core/activity/trace/trace_test_support.hpp"

namespace orvane {
namespace {

using namespace tracetest;

// The calls are pasted between the brackets of toolCalls, so several need commas between them.
std::string message(int second, const std::string& calls, const std::string& type = "gemini") {
    return R"({"id":"m)" + std::to_string(second) + R"(","timestamp":")" + at(second) + R"(","type":")" + type +
           R"(","content":"","toolCalls":[)" + calls + "]}";
}
// The extra text goes in after the status and starts with its own comma.
std::string toolCall(const std::string& id, const std::string& status, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","name":"read_file","args":{"absolute_path":"/w/a.txt"},"status":")" + status +
           "\"" + extra + "}";
}

std::vector<ToolEvent> gemini(const std::vector<std::string>& lines) {
    return ToolTrace::events(lines, ToolTrace::Provider::gemini);
}

TEST(ToolTraceGemini, CallsCarryTheirOutcome) {
    // Calls stamped at 2 inside a message stamped at 5 get a duration of 3.0 seconds, since the
    // message time stands for the end.
    const std::string callTime = R"(,"timestamp":")" + at(2) + "\"";
    auto events = gemini({message(
        5, toolCall("ok", "success", callTime) + "," +
               toolCall("bad", "error", callTime + R"(,"result":[{"functionResponse":{"response":{"error":"x"}}}])") + "," +
               toolCall("stop", "cancelled", callTime) + "," + toolCall("run", "executing", callTime) + "," +
               toolCall("late", "success", R"(,"timestamp":")" + at(9) + "\"") + "," + toolCall("untimed", "success") +
               R"(,{},{"id":"noname"})")});
    // Eight entries give six events: the empty object and the one without a name are dropped.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], (ToolEvent{.id = "ok", .name = "read_file", .category = ToolCategory::read,
                                    .target = "/w/a.txt", .timestamp = secondsAt(2), .isSidechain = false,
                                    .succeeded = true, .durationSeconds = 3.0, .error = std::nullopt}));
    EXPECT_EQ(events[1].succeeded, false);
    EXPECT_EQ(events[1].durationSeconds, 3.0);
    // A cancelled call counts as failed, not as running, but has no error text.
    EXPECT_EQ(events[2].succeeded, false);
    EXPECT_EQ(events[2].error, std::nullopt);
    // The status "executing" is no outcome, so the event stays open and the time between call and
    // message is not taken as its duration.
    EXPECT_TRUE(events[3].isRunning());
    EXPECT_EQ(events[3].durationSeconds, std::nullopt);
    // A call stamped after its message gets no duration; one without a time takes the message's.
    EXPECT_EQ(events[4].durationSeconds, std::nullopt);
    EXPECT_EQ(events[5].timestamp, secondsAt(5));
    // With the message's own time as the start there is no span to measure, and the duration stays
    // absent rather than zero.
    EXPECT_EQ(events[5].durationSeconds, std::nullopt);
}

TEST(ToolTraceGemini, ARepeatedCallReplacesTheEarlierOne) {
    auto events = gemini({
        message(1, toolCall("c1", "executing") + "," + toolCall("c2", "scheduled")),
        message(3, toolCall("c1", "error", R"(,"result":{"output":"  permission\ndenied "})")),
    });
    ASSERT_EQ(events.size(), 2u);
    // The replaced call keeps its first place, although its time is now 3 and that of c2 is still
    // 1. The list is therefore not ordered by time here.
    EXPECT_EQ(events[0].id, "c1");
    EXPECT_EQ(events[0].succeeded, false);
    EXPECT_EQ(events[0].error, "permission denied");
    EXPECT_EQ(events[0].timestamp, secondsAt(3));
    EXPECT_TRUE(events[1].isRunning());
}

TEST(ToolTraceGemini, LinesThatGiveNothing) {
    // The first line has a call but comes from the user, and the second has no calls. In the
    // third, the call has a name and an id but no time, either of its own or from the message, and
    // the 7 is not an object.
    EXPECT_TRUE(gemini({
                           message(1, toolCall("u", "success"), "user"),
                           R"({"id":"m","type":"gemini","content":"no calls"})",
                           R"({"id":"m","type":"gemini","toolCalls":[{"id":"x","name":"ls"},7]})",
                           // Not JSON: a Gemini line of normal size has no raw reading.
                           R"({"type":"gemini","toolCalls":[{"id":"y","name":"ls","status":"success")",
                       })
                    .empty());
}

TEST(ToolTraceGemini, Targets) {
    struct Case { const char* name; std::string args; std::optional<std::string> target; };
    // The order of keys in the object does not matter: file_path wins over a prompt written before
    // it. A list of paths is joined with blanks, and a blank value lets the search go on to the
    // next key.
    const Case cases[] = {
        {"paths joined", R"({"paths":["a.md","b.md"],"pattern":"*"})", "a.md b.md"},
        {"first key wins", R"({"prompt":"p","file_path":"f"})", "f"},
        {"blank passed over", R"({"absolute_path":" ","fact":"likes tea"})", "likes tea"},
        {"not an object", R"("x")", std::nullopt},
    };
    for (const auto& c : cases) {
        // The call has no status, and the event is made all the same.
        auto events = gemini({message(1, R"({"id":"c","name":"tool","args":)" + c.args + "}")});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].target, c.target) << c.name;
    }
}

TEST(ToolTraceGemini, HugeLinesReadRaw) {
    const std::string filler(300'000, 'f');
    // The fields that matter stand before the filler. The paths list would win in a parsed line,
    // but the raw search reads plain string fields and so arrives at the command.
    const std::string headCall = R"({"id":"m1","timestamp":")" + at(4) + R"(","type":"gemini","toolCalls":[{"id":"c1","name":"run_shell_command","args":{"paths":["x"],"command":"npm\ntest"},"status":"error","result":")" +
                                 filler + R"("}]})";
    // Here the filler comes first, so the time and the calls have to be found behind 300,000
    // characters.
    const std::string lateCalls = R"({"id":"m2","type":"gemini","content":")" + filler + R"(","timestamp":")" + at(6) +
                                  R"(","toolCalls":[{"id":"c2","name":"glob","args":{"pattern":"**/*.ts"},"status":"done"}]})";
    auto events = gemini({headCall, lateCalls});
    ASSERT_EQ(events.size(), 2u);
    // The time is the message's, as the call has none. The result is a string, but the raw search
    // gives no error text from it.
    EXPECT_EQ(events[0], (ToolEvent{.id = "c1", .name = "run_shell_command", .category = ToolCategory::execute,
                                    .target = "npm test", .timestamp = secondsAt(4), .isSidechain = false,
                                    .succeeded = false, .durationSeconds = std::nullopt, .error = std::nullopt}));
    EXPECT_EQ(events[1].target, "**/*.ts");
    EXPECT_EQ(events[1].timestamp, secondsAt(6));
    // "done" is not a known outcome, so the call counts as running.
    EXPECT_TRUE(events[1].isRunning());
}

TEST(ToolTraceGemini, TimeValues) {
    struct Case { const char* name; std::string value; std::optional<double> seconds; };
    // Large numbers are taken as milliseconds: 1700000000000 is divided by 1000 and equals the
    // plain seconds in the next case. Zero and negative numbers give no time, and true is not read
    // as 1.
    const Case cases[] = {
        {"milliseconds", "1700000000000", 1'700'000'000.0},
        {"seconds", "1700000000", 1'700'000'000.0},
        {"zero", "0", std::nullopt},
        {"negative", "-5", std::nullopt},
        {"string", "\"" + at(1) + "\"", secondsAt(1)},
        {"unreadable string", R"("yesterday")", std::nullopt},
        {"boolean", "true", std::nullopt},
    };
    json::Parser parser;
    for (const auto& c : cases) {
        auto value = parser.parse(c.value);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(ToolTrace::timeValue(*value), c.seconds) << c.name;
    }
}

TEST(ToolTraceGemini, ErrorTexts) {
    struct Case { const char* name; std::string result; std::optional<std::string> error; };
    // Text parts are joined without a separator. In an object the error field comes before output,
    // and a blank error ends the search instead of falling back to it. The long text keeps 240
    // characters and the ellipsis comes on top, making 241.
    const Case cases[] = {
        {"string", R"("File not found:\n/w/a")", "File not found: /w/a"},
        {"text parts joined", R"([{"text":"a"},{"text":"b"}])", "ab"},
        {"object error", R"({"error":"denied","output":"out"})", "denied"},
        {"blank error stops", R"({"error":" ","output":"out"})", std::nullopt},
        {"object output", R"({"output":"out"})", "out"},
        {"long", "\"" + std::string(300, 'e') + "\"", std::string(240, 'e') + kEllipsis},
        {"nothing usable", R"([{"functionResponse":{}}])", std::nullopt},
    };
    json::Parser parser;
    for (const auto& c : cases) {
        auto value = parser.parse(c.result);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(ToolTrace::geminiErrorText(*value), c.error) << c.name;
    }
}

}  // namespace
}  // namespace orvane
