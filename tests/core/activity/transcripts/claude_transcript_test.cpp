/*
 * Checks how ClaudeTranscript turns the JSON lines of a session into one TranscriptReading, and
 * how it tells whether a session began with "/clear". Small builders splice JSON fragments into
 * whole lines, which the tests pass oldest first to parse or isClearSuccessor. The fields of a
 * reading are settled separately, from the newest line that can supply them, while model and
 * context come as a pair. When no line supplies anything there is no reading, so tests establish
 * that one exists before they dereference it.
 */
#include "core/activity/transcripts/claude_transcript.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <vector>

namespace orvane {
namespace {

using Lines = std::vector<std::string>;

// Both arguments go in as raw JSON: content brings its own quotes or brackets, as in
// R"("Answer")", and a non-empty extra must end in a comma or the line will not parse.
std::string assistant(const std::string& content, const std::string& extra = "") {
    return R"({"type":"assistant",)" + extra + R"("message":{"role":"assistant","content":)" + content + "}}";
}

std::string assistantUsage(const std::string& usage, const std::string& model = "claude-opus-4") {
    return R"({"type":"assistant","message":{"model":")" + model +
           R"(","content":[{"type":"text","text":"ok"}],"usage":)" + usage + "}}";
}

// The text lands inside a JSON string unescaped, so callers write JSON escapes themselves:
// "the\\tbuild" in C++ reaches the parser as \t and decodes to a tab.
std::string prompt(const std::string& text, const std::string& extra = "") {
    return R"({"type":"user",)" + extra + R"("message":{"role":"user","content":")" + text + R"("}})";
}

const std::string kToolResult =
    R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":"done"}]},"toolUseResult":{"stdout":"done"}})";
// In a raw literal the \n stays a two-character JSON escape, which keeps the record on one line.
const std::string kClear =
    R"({"type":"user","message":{"role":"user","content":"<command-name>/clear</command-name>\n<command-message>clear</command-message>"}})";

// Fields not set here keep their defaults, so comparing a whole reading with this also proves that
// no window, pending tool or user-ended mark slipped in.
TranscriptReading endedTurn(std::string model, std::int64_t used, std::string mode, std::string title) {
    TranscriptReading r;
    r.model = std::move(model);
    r.contextUsed = used;
    r.permissionMode = std::move(mode);
    r.phase = AgentPhase::turnEnded;
    r.sessionTitle = std::move(title);
    return r;
}

TEST(ClaudeTranscriptParse, NothingToRead) {
    EXPECT_EQ(ClaudeTranscript::parse(Lines{}), std::nullopt);
    EXPECT_EQ(ClaudeTranscript::parse(Lines{"", "plain text", " {\"type\":\"user\"}"}), std::nullopt);
    EXPECT_EQ(ClaudeTranscript::parse(Lines{R"({"type":"summary","summary":"x"})"}), std::nullopt);
    // Cut, malformed and non-object lines are passed over.
    EXPECT_EQ(ClaudeTranscript::parse(Lines{R"(e":"user","message":{"content":"hi"}})",
                                            R"({"type":"user","message":{"content":"hi")",
                                            R"({"type":"user"} trailing)"}),
              std::nullopt);
}

// The target is picked by a fixed preference among input keys, not by their order in the JSON:
// with command "x" written before file_path "a.txt", the result is "a.txt". Empty and non-string
// values fall through to the next key.
TEST(ClaudeTranscriptParse, PendingToolTarget) {
    // An empty target differs from an absent one: a named call without a usable key gives "",
    // while nullopt is kept for readings with no named call.
    struct Case { const char* name; std::string input; std::optional<std::string> target; };
    const Case cases[] = {
        {"command", R"({"command":"ls -la"})", "ls -la"},
        {"file path before command", R"({"command":"x","file_path":"a.txt"})", "a.txt"},
        {"empty file path is passed over", R"({"file_path":"","command":"make"})", "make"},
        {"non-string key is passed over", R"({"pattern":7,"url":"https://x.dev"})", "https://x.dev"},
        {"last preference", R"({"prompt":"find it","other":"y"})", "find it"},
        {"no usable key", R"({"other":"y"})", ""},
        {"input not an object", R"("ls")", ""},
    };
    for (const auto& c : cases) {
        const auto reading = ClaudeTranscript::parse(
            Lines{assistant(R"([{"type":"text","text":"Running"},{"type":"tool_use","name":"Bash","input":)" + c.input + "}]")});
        // ASSERT returns from the whole test, so a missing reading also skips the later cases;
        // without it the dereferences below would be undefined.
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->phase, AgentPhase::awaitingApproval) << c.name;
        EXPECT_EQ(reading->pendingToolName, "Bash") << c.name;
        EXPECT_EQ(reading->pendingToolTarget, c.target) << c.name;
    }
}

TEST(ClaudeTranscriptParse, PendingToolIsTheLastNamedCall) {
    // Three calls stand in one message. The third has no name and is passed over, so Edit wins,
    // and its target "b" has to come from the same block rather than from Read's "a".
    const auto reading = ClaudeTranscript::parse(Lines{assistant(
        R"([{"type":"tool_use","name":"Read","input":{"file_path":"a"}},{"type":"tool_use","name":"Edit","input":{"file_path":"b"}},{"type":"tool_use","input":{}}])")});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->pendingToolName, "Edit");
    EXPECT_EQ(reading->pendingToolTarget, "b");

    // A call without a name still waits, but names no tool.
    const auto unnamed = ClaudeTranscript::parse(Lines{assistant(R"([{"type":"tool_use","input":{"command":"x"}}])")});
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->phase, AgentPhase::awaitingApproval);
    EXPECT_EQ(unnamed->pendingToolName, std::nullopt);
    EXPECT_EQ(unnamed->pendingToolTarget, std::nullopt);
}

// A tool_use block anywhere in the array outranks text, whichever comes first. Without one, a text
// block or a non-empty string ends the turn, and other content, such as [], "" or 5, leaves the
// agent running.
TEST(ClaudeTranscriptParse, PhaseOfAssistantContent) {
    struct Case { const char* name; std::string content; AgentPhase phase; };
    const Case cases[] = {
        {"tool call after text", R"([{"type":"text","text":"a"},{"type":"tool_use","name":"Bash"}])", AgentPhase::awaitingApproval},
        {"tool call before text", R"([{"type":"tool_use","name":"Bash"},{"type":"text","text":"a"}])", AgentPhase::awaitingApproval},
        {"text only", R"([{"type":"text","text":"done"}])", AgentPhase::turnEnded},
        {"other blocks only", R"([{"type":"thinking","thinking":"hm"},{"name":"x"},5])", AgentPhase::running},
        {"empty array", "[]", AgentPhase::running},
        {"string", R"("All done.")", AgentPhase::turnEnded},
        {"empty string", R"("")", AgentPhase::running},
        {"number", "5", AgentPhase::running},
    };
    for (const auto& c : cases) {
        const auto reading = ClaudeTranscript::parse(Lines{assistant(c.content)});
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->phase, c.phase) << c.name;
        if (c.phase != AgentPhase::awaitingApproval) {
            EXPECT_EQ(reading->pendingToolName, std::nullopt) << c.name;
        }
    }
    const auto noContent = ClaudeTranscript::parse(Lines{R"({"type":"assistant","message":{"role":"assistant"}})"});
    ASSERT_TRUE(noContent);
    EXPECT_EQ(noContent->phase, AgentPhase::running);
}

TEST(ClaudeTranscriptParse, NewestUserLineMeansRunning) {
    const std::string toolCall = assistant(R"([{"type":"tool_use","name":"Bash","input":{"command":"ls"}}])");
    // A tool's result and a typed prompt must both displace the older call, so the pending fields
    // have to follow the phase line instead of being searched for separately.
    for (const std::string& newest : {kToolResult, prompt("go on")}) {
        const auto reading = ClaudeTranscript::parse(Lines{toolCall, newest});
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->phase, AgentPhase::running);
        EXPECT_EQ(reading->pendingToolName, std::nullopt);
        EXPECT_EQ(reading->pendingToolTarget, std::nullopt);
    }
}

TEST(ClaudeTranscriptParse, MetaUserLineGivesNoPhaseClearOrTitle) {
    // A meta line still supplies its mode and usage. Were its command honoured, the context would
    // read 0 instead of 40.
    const std::string meta =
        R"({"type":"user","isMeta":true,"permissionMode":"plan","message":{"role":"user","content":"<command-name>/clear</command-name> Meta words here","usage":{"input_tokens":40}}})";
    const auto reading = ClaudeTranscript::parse(Lines{prompt("Real prompt"), assistant(R"("Answer")"), meta});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->phase, AgentPhase::turnEnded);
    EXPECT_EQ(reading->permissionMode, "plan");
    EXPECT_EQ(reading->contextUsed, 40);
    EXPECT_EQ(reading->sessionTitle, "Real prompt");
}

TEST(ClaudeTranscriptParse, SidechainLinesContributeNothing) {
    // The values here differ from the main session's, and both sidechain lines come last, so
    // taking anything from them would change the result: 999 instead of 5, or a pending Grep.
    const std::string sidechain =
        R"({"type":"assistant","isSidechain":true,"permissionMode":"bypassPermissions","message":{"model":"claude-haiku","content":[{"type":"tool_use","name":"Grep","input":{"pattern":"x"}}],"usage":{"input_tokens":999}}})";
    const std::string sidePrompt = prompt("Sub-agent task", R"("isSidechain":true,)");
    const auto reading = ClaudeTranscript::parse(Lines{
        prompt("Main prompt", R"("permissionMode":"default",)"), assistantUsage(R"({"input_tokens":5})", "claude-opus-4"),
        sidePrompt, sidechain});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading, endedTurn("claude-opus-4", 5, "default", "Main prompt"));
}

TEST(ClaudeTranscriptParse, ContextAndModelFromOneMessage) {
    auto reading = ClaudeTranscript::parse(
        Lines{assistantUsage(R"({"input_tokens":10,"cache_read_input_tokens":2000,"cache_creation_input_tokens":300,"output_tokens":50})",
                             "claude-sonnet-4")});
    ASSERT_TRUE(reading);
    // 10 + 2000 + 300 = 2310: both cache counts belong to the context, the 50 output tokens do
    // not.
    EXPECT_EQ(reading->contextUsed, 2310);
    EXPECT_EQ(reading->model, "claude-sonnet-4");
    EXPECT_EQ(reading->contextWindow, std::nullopt);

    // An empty usage is passed over; the older message gives both values.
    reading = ClaudeTranscript::parse(Lines{assistantUsage(R"({"input_tokens":7})", "old-model"),
                                            assistantUsage(R"({"input_tokens":0,"cache_read_input_tokens":0})", "new-model")});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->contextUsed, 7);
    EXPECT_EQ(reading->model, "old-model");

    // A model is never taken without its context: a usage without one gives none.
    reading = ClaudeTranscript::parse(
        Lines{R"({"type":"assistant","message":{"content":"x","usage":{"input_tokens":3}}})"});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->contextUsed, 3);
    EXPECT_EQ(reading->model, std::nullopt);
}

// The string "10" and the fraction 2.5 add 0, while 4.0 has a whole value and adds 4, which makes
// the sum 4. One bad count does not discard the rest.
TEST(ClaudeTranscriptParse, TokenValuesOfTheWrongTypeCountAsZero) {
    const auto reading = ClaudeTranscript::parse(
        Lines{assistantUsage(R"({"input_tokens":"10","cache_read_input_tokens":2.5,"cache_creation_input_tokens":4.0})")});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->contextUsed, 4);
}

TEST(ClaudeTranscriptParse, TokenSumSaturates) {
    // The first two counts are each the largest int64, so a plain signed addition would overflow,
    // which is undefined behaviour in C++. The sum has to be clamped while adding.
    const auto reading = ClaudeTranscript::parse(Lines{assistantUsage(
        R"({"input_tokens":9223372036854775807,"cache_read_input_tokens":9223372036854775807,"cache_creation_input_tokens":5})")});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->contextUsed, std::numeric_limits<std::int64_t>::max());
}

TEST(ClaudeTranscriptParse, ClearEndsTheTurnWithAnEmptyContext) {
    const auto reading = ClaudeTranscript::parse(
        Lines{prompt("Before the clear"), assistantUsage(R"({"input_tokens":500})", "claude-opus-4"), kClear});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->phase, AgentPhase::turnEnded);
    // Zero is a known value here, not a missing one: the clear itself settles the context and
    // hides the 500 tokens before it. The model goes with them, but the title survives.
    EXPECT_EQ(reading->contextUsed, 0);
    EXPECT_EQ(reading->model, std::nullopt);
    EXPECT_EQ(reading->sessionTitle, "Before the clear");

    // Older than the newest phase line, "/clear" still hides the older context.
    const auto later = ClaudeTranscript::parse(
        Lines{assistantUsage(R"({"input_tokens":500})"), kClear, R"({"type":"assistant","message":{"content":"Hi"}})"});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->phase, AgentPhase::turnEnded);
    EXPECT_EQ(later->contextUsed, 0);
    EXPECT_EQ(later->model, std::nullopt);
}

TEST(ClaudeTranscriptParse, TitleFromTheNewestRealPrompt) {
    // The mere presence of toolUseResult, even as null, marks the line as a tool's output and
    // keeps its text out of the title.
    const std::string toolResultWithText =
        R"({"type":"user","message":{"role":"user","content":"Looks like a prompt"},"toolUseResult":null})";
    const auto reading = ClaudeTranscript::parse(
        Lines{prompt("Old prompt"), prompt("  Fix   the\\tbuild  "), assistant(R"("ok")"), toolResultWithText,
              prompt("<command-name>/model</command-name>"), prompt("Caveat: local commands"),
              R"({"type":"user","message":{"content":[{"type":"image"},{"type":"text","text":"[Request interrupted by user]"}]}})"});
    ASSERT_TRUE(reading);
    // Going back from the newest line, the interrupt notice, the caveat, the command and the tool
    // result are all refused as titles. The next prompt is taken, trimmed, with its runs of spaces
    // and its tab each reduced to one space.
    EXPECT_EQ(reading->sessionTitle, "Fix the build");
    EXPECT_EQ(reading->phase, AgentPhase::turnEnded);
}

// Refusing a tool (Escape at its prompt) or interrupting ends the turn: the
// agent writes its notice and prints nothing more.
// Claude Code 2.1 refusing a Write at its prompt, recorded against a loopback
// model (tests/fixtures/agents/claude): the notice, then its own records.
TEST(ClaudeTranscriptParse, RecordedRefusal) {
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/agents/claude/transcript-after-deny.jsonl");
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A file that cannot be opened raises no error in ifstream and simply yields no lines, so this
    // separates a missing fixture from a parsing failure.
    ASSERT_FALSE(lines.empty());
    const auto reading = ClaudeTranscript::parse(lines);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->phase, AgentPhase::turnEnded);
    EXPECT_TRUE(reading->endedByUser);
    EXPECT_EQ(reading->permissionMode, "default");
    EXPECT_EQ(reading->sessionTitle, "write hi to a.txt");
}

TEST(ClaudeTranscriptParse, TurnEndedByTheUser) {
    const std::string toolUse = assistant(R"([{"type":"tool_use","name":"Edit","input":{"file_path":"a.c"}}])");
    const std::string refused =
        R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":"The user doesn't want to proceed with this tool use.","is_error":true}]},"toolUseResult":"Error: rejected"})";
    struct Case { const char* name; Lines lines; AgentPhase phase; bool endedByUser; };
    // The notice decides, not the refused result: until it is written, the result counts as a
    // plain user line and the agent still runs. Quoting the notice inside a longer prompt has no
    // effect, and a newer prompt cancels it.
    const Case cases[] = {
        {"tool refused", {toolUse, refused, R"({"type":"user","message":{"role":"user","content":[{"type":"text","text":"[Request interrupted by user for tool use]"}]}})"},
         AgentPhase::turnEnded, true},
        {"interrupted while working", {prompt("fix it"), prompt("[Request interrupted by user]")}, AgentPhase::turnEnded,
         true},
        {"the refusal alone, notice not yet written", {toolUse, refused}, AgentPhase::running, false},
        {"a prompt that mentions it", {prompt("why [Request interrupted by user]?")}, AgentPhase::running, false},
        {"a new prompt after the notice", {prompt("[Request interrupted by user]"), prompt("go on")},
         AgentPhase::running, false},
    };
    for (const auto& c : cases) {
        const auto reading = ClaudeTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->phase, c.phase) << c.name;
        EXPECT_EQ(reading->endedByUser, c.endedByUser) << c.name;
    }
}

TEST(ClaudeTranscriptParse, NewestLineWinsPerField) {
    // The prompts carry the mode and title, the assistant lines the usage and model, so no single
    // line can fill the reading. The newer of each pair must win, and the system line at the end
    // must not disturb them.
    const auto reading = ClaudeTranscript::parse(Lines{
        prompt("First", R"("permissionMode":"default",)"),
        assistantUsage(R"({"input_tokens":100})", "model-a"),
        prompt("Second", R"("permissionMode":"acceptEdits",)"),
        assistantUsage(R"({"input_tokens":200})", "model-b"),
        R"({"type":"system","content":"compacted"})",
    });
    EXPECT_EQ(reading, endedTurn("model-b", 200, "acceptEdits", "Second"));
}

TEST(ClaudeTranscriptParse, PermissionModeAlone) {
    const auto reading = ClaudeTranscript::parse(Lines{R"({"permissionMode":"plan","uuid":"x"})"});
    TranscriptReading expected;
    expected.permissionMode = "plan";
    EXPECT_EQ(reading, expected);
    // A mode that is no string is not found.
    EXPECT_EQ(ClaudeTranscript::parse(Lines{R"({"permissionMode":1})"}), std::nullopt);
}

TEST(ClaudeTranscriptIsClearSuccessor, FirstRealPromptDecides) {
    const std::string metaClear =
        R"({"type":"user","isMeta":true,"message":{"content":"<command-name>/clear</command-name>"}})";
    const std::string sideClear =
        R"({"type":"user","isSidechain":true,"message":{"content":"<command-name>/clear</command-name>"}})";
    const std::string clearBlock =
        R"({"type":"user","message":{"content":[{"type":"image"},{"type":"text","text":"<command-name>/clear</command-name>"}]}})";
    const std::string noText = R"({"type":"user","message":{"content":[{"type":"image"}]}})";
    struct Case { const char* name; Lines lines; bool result; };
    // The answer is settled from the oldest line onward, unlike in parse, by the first real user
    // text. "Hello" before the clear therefore gives false, while summaries, broken JSON and
    // image-only messages are stepped over.
    const Case cases[] = {
        {"empty", {}, false},
        {"clear first", {R"({"type":"summary"})", kClear, prompt("next")}, true},
        {"clear in a text block", {clearBlock}, true},
        {"clear only later", {prompt("Hello"), kClear}, false},
        {"meta and sidechain lines do not count", {metaClear, sideClear, prompt("Hello"), kClear}, false},
        {"lines without text are passed over", {noText, "{broken", kClear}, true},
        {"no prompt at all", {assistant(R"("hi")"), noText}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaudeTranscript::isClearSuccessor(c.lines), c.result) << c.name;
}

}  // namespace
}  // namespace orvane
