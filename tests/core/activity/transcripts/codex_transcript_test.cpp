/*
 * Checks how CodexTranscript reads the JSON lines of a Codex session: a raw string lookup, the
 * full reading, and the test of whether a session belongs to a project folder. Builders wrap
 * payloads into event, context and response lines, and tables of cases pass them, oldest first, to
 * the static methods. Phase, usage, model, title and pending call are followed through newer and
 * older lines, often beside decoy values that would expose a wrong pick. Two recorded rollouts
 * check the pending call against real output.
 */
#include "core/activity/transcripts/codex_transcript.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdint>
#include <limits>
#include <vector>

namespace orvane {
namespace {

// The lookup works on raw text, not parsed JSON, so it can still read a line whose end is cut off.
// It looks at the first occurrence of the quoted key and gives up if no colon and string follow,
// without trying a later one: {"type":"cwd","cwd":"/x"} gives nothing.
TEST(CodexTranscriptRawStringValue, ReadsTheFirstOccurrence) {
    struct Case { const char* name; std::string line; std::optional<std::string> value; };
    // A backslash is dropped and the character after it kept, so \" gives a quote but \n gives the
    // letter n. A value whose closing quote is missing gives nothing rather than a shortened path.
    const Case cases[] = {
        {"plain", R"({"cwd":"/a/b"})", "/a/b"},
        {"spaces around the colon", R"({"cwd" : "x"})", "x"},
        {"escaped quote", R"({"cwd":"a\"b"})", "a\"b"},
        {"escaped backslash", R"({"cwd":"a\\b"})", "a\\b"},
        {"escape kept as the letter", R"({"cwd":"a\nb"})", "anb"},
        {"multi-byte text", "{\"cwd\":\"/h\xC3\xA9/\xE6\xBC\xA2\"}", "/h\xC3\xA9/\xE6\xBC\xA2"},
        {"empty", R"({"cwd":""})", ""},
        {"nested", R"({"payload":{"cwd":"/deep"}})", "/deep"},
        {"not a string", R"({"cwd":5})", std::nullopt},
        {"first occurrence is a value", R"({"type":"cwd","cwd":"/x"})", std::nullopt},
        {"tab before the colon", "{\"cwd\"\t:\"x\"}", std::nullopt},
        {"absent", R"({"dir":"/x"})", std::nullopt},
        {"cut inside the value", R"({"cwd":"/a/b)", std::nullopt},
        {"cut after a backslash", R"({"cwd":"a\)", std::nullopt},
        {"cut after the colon", R"({"cwd": )", std::nullopt},
        {"cut after the key", R"({"cwd")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CodexTranscript::rawStringValue("cwd", c.line), c.value) << c.name;
}

using Lines = std::vector<std::string>;

const std::string kEllipsis = "\xE2\x80\xA6";

std::string event(const std::string& payload) {
    return R"({"timestamp":"2025-09-12T10:00:00.000Z","type":"event_msg","payload":)" + payload + "}";
}

// The folder is written before "originator", and the cut-line case of the project test relies on
// that order.
std::string sessionMeta(const std::string& cwd) {
    return R"({"timestamp":"2025-09-12T10:00:00.000Z","type":"session_meta","payload":{"id":"0199","timestamp":"2025-09-12T10:00:00.000Z","cwd":")" +
           cwd + R"(","originator":"codex_cli_rs","cli_version":"0.36.0","instructions":null}})";
}

std::string turnContext(const std::string& model) {
    return R"({"timestamp":"2025-09-12T10:00:01.000Z","type":"turn_context","payload":{"cwd":"/home/dev/app","approval_policy":"on-request","model":")" +
           model + R"(","effort":"medium","summary":"auto"}})";
}

// The cached, reasoning and total figures are decoys that must stay out of the sum:
// tokenCount(12000, 800) has to give 12800, not 21800 or 99999.
std::string tokenCount(std::int64_t input, std::int64_t output, std::int64_t window = 272000) {
    const std::string last = R"({"input_tokens":)" + std::to_string(input) +
                             R"(,"cached_input_tokens":9000,"output_tokens":)" + std::to_string(output) +
                             R"(,"reasoning_output_tokens":300,"total_tokens":99999})";
    return event(R"({"type":"token_count","info":{"total_token_usage":{"input_tokens":50000,"output_tokens":4000},"last_token_usage":)" +
                 last + R"(,"model_context_window":)" + std::to_string(window) + R"(},"rate_limits":null})");
}

std::string userMessage(const std::string& text) {
    return event(R"({"type":"user_message","message":")" + text + R"(","images":[]})");
}

std::string commentary(const std::string& text) {
    return event(R"({"type":"agent_message","phase":"commentary","message":")" + text + R"("})");
}

const std::string kTaskStarted = event(R"({"type":"task_started","model_context_window":272000})");
const std::string kTaskComplete = event(R"({"type":"task_complete","last_agent_message":"Done."})");
const std::string kTurnAborted = event(R"({"type":"turn_aborted","reason":"interrupted"})");

// A leading space is enough to disqualify the task_complete event, which would otherwise give
// turnEnded.
TEST(CodexTranscriptParse, NothingToRead) {
    EXPECT_EQ(CodexTranscript::parse(Lines{}), std::nullopt);
    // Fragments, non-JSON and lines without anything of interest.
    EXPECT_EQ(CodexTranscript::parse(Lines{R"(e":"task_complete"}})", "plain text", " " + kTaskComplete,
                                           event(R"({"type":"agent_reasoning","text":"thinking"})")}),
              std::nullopt);
    // A progress message alone names no conversation.
    EXPECT_EQ(CodexTranscript::parse(Lines{commentary("Looking at the auth module now.")}), std::nullopt);
}

TEST(CodexTranscriptParse, WholeSession) {
    const Lines lines = {
        sessionMeta("/home/dev/app"),
        turnContext("gpt-5-codex"),
        userMessage("fix the login flow"),
        kTaskStarted,
        commentary("Looking at the auth module now, starting with the session store."),
        tokenCount(12000, 800),
        commentary("Now running the test suite to confirm the fix works."),
        kTaskComplete,
    };
    TranscriptReading expected;
    expected.model = "gpt-5-codex";
    expected.contextUsed = 12800;  // cached, reasoning and total counts are not added
    expected.contextWindow = 272000;
    expected.phase = AgentPhase::turnEnded;
    // The title comes from the first progress message after the prompt, not from the prompt or the
    // second message. Its sentence is too long, so it is cut at a word boundary, here after 45
    // characters, and the ellipsis is added.
    expected.sessionTitle = "Looking at the auth module now, starting with" + kEllipsis;
    EXPECT_EQ(CodexTranscript::parse(lines), expected);
}

TEST(CodexTranscriptParse, PhaseFromTheNewestEvent) {
    struct Case { const char* name; Lines lines; AgentPhase phase; };
    // The newest event that implies a phase decides. A finished turn goes back to running on a new
    // start or prompt, while token counts and commentary imply nothing and leave the older event
    // in force.
    const Case cases[] = {
        {"complete", {kTaskStarted, kTaskComplete}, AgentPhase::turnEnded},
        {"started after complete", {kTaskComplete, kTaskStarted}, AgentPhase::running},
        {"prompt after complete", {kTaskComplete, userMessage("and now?")}, AgentPhase::running},
        {"interrupted", {kTaskStarted, kTurnAborted}, AgentPhase::running},
        {"newer lines without a phase", {kTaskComplete, tokenCount(1, 1), commentary("Still doing some things.")},
         AgentPhase::turnEnded},
    };
    for (const auto& c : cases) {
        const auto reading = CodexTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->phase, c.phase) << c.name;
    }
}

std::string item(const std::string& payload) {
    return R"({"timestamp":"2025-09-12T10:00:02.000Z","type":"response_item","payload":)" + payload + "}";
}

// Codex stores arguments as a string that itself contains JSON. Callers therefore pass text with
// its quotes already escaped, and the parser has to decode twice.
std::string call(const std::string& id, const std::string& name, const std::string& arguments) {
    return item(R"({"type":"function_call","name":")" + name + R"(","arguments":")" + arguments +
                R"(","call_id":")" + id + R"("})");
}

// Pass the same id as to call, since call_id is the one link between the two records.
std::string callOutput(const std::string& id) {
    return item(R"({"type":"function_call_output","call_id":")" + id + R"(","output":"ok"})");
}

// While Codex's approval prompt stands, the rollout ends in the call it asks
// about, with no output for it yet.
TEST(CodexTranscriptParse, PendingCall) {
    const std::string escalated =
        R"({\"command\":[\"bash\",\"-lc\",\"rm -rf build\"],\"with_escalated_permissions\":true,\"justification\":\"Remove the stale build folder\"})";
    struct Case {
        const char* name;
        Lines lines;
        // Nullopt means no call is pending; an empty target means a pending call whose arguments
        // could not be read.
        std::optional<std::string> tool, target;
    };
    // The target is the command, followed by an em dash and the justification if there is one. A
    // shell wrapper is reduced to its script, so ["bash","-lc","rm -rf build"] shows as "rm -rf
    // build", while a plain argv is joined with spaces. An output or the end of the turn withdraws
    // the call; a later token count does not, so c2's "make" still stands.
    const Case cases[] = {
        {"shell call with its justification", {kTaskStarted, call("c1", "shell", escalated)}, "shell",
         "rm -rf build \xE2\x80\x94 Remove the stale build folder"},
        {"exec_command with a command line",
         {kTaskStarted, call("c1", "exec_command", R"({\"cmd\":\"npm test\",\"justification\":\"Run the tests\"})")},
         "exec_command", "npm test \xE2\x80\x94 Run the tests"},
        {"argv without a wrapper", {kTaskStarted, call("c1", "shell", R"({\"command\":[\"ls\",\"-la\"]})")}, "shell",
         "ls -la"},
        {"newest unanswered call after an answered one",
         {kTaskStarted, call("c1", "shell", R"({\"command\":[\"ls\"]})"), callOutput("c1"),
          call("c2", "shell", R"({\"command\":[\"make\"]})"), tokenCount(10, 5)},
         "shell", "make"},
        {"patch names its first file",
         {kTaskStarted, item(R"({"type":"custom_tool_call","name":"apply_patch","call_id":"p1","input":"*** Begin Patch\n*** Update File: src/a.c\n@@"})")},
         "apply_patch", "src/a.c"},
        {"answered call", {kTaskStarted, call("c1", "shell", escalated), callOutput("c1")}, std::nullopt, std::nullopt},
        {"call of a finished turn", {call("c1", "shell", escalated), kTaskComplete}, std::nullopt, std::nullopt},
        {"arguments that are no JSON", {kTaskStarted, call("c1", "shell", "not json")}, "shell", ""},
    };
    for (const auto& c : cases) {
        const auto reading = CodexTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->pendingToolName, c.tool) << c.name;
        EXPECT_EQ(reading->pendingToolTarget, c.target) << c.name;
    }
}

// A rollout Codex CLI 0.177 wrote against a loopback model
// (tests/fixtures/agents/codex), its own instructions shortened.
Lines recordedRollout(const std::string& name) {
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/agents/codex/" + name);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value and cannot compile in a
    // function that returns Lines. It flags a missing fixture, which otherwise looks like an empty
    // file.
    EXPECT_FALSE(lines.empty()) << name;
    return lines;
}

TEST(CodexTranscriptParse, RecordedPendingCall) {
    const auto asking = CodexTranscript::parse(recordedRollout("rollout-at-prompt.jsonl"));
    ASSERT_TRUE(asking);
    // Codex reports a waiting approval through the pending fields while the phase stays running,
    // unlike the Claude reader, which gives awaitingApproval.
    EXPECT_EQ(asking->phase, AgentPhase::running);
    EXPECT_EQ(asking->pendingToolName, "exec_command");
    EXPECT_EQ(asking->pendingToolTarget, "rm -rf build \xE2\x80\x94 Remove the stale build folder");
    // Refused: the call has its output and the turn was aborted.
    const auto refused = CodexTranscript::parse(recordedRollout("rollout-after-deny.jsonl"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->pendingToolName, std::nullopt);
}

TEST(CodexTranscriptParse, UsageModelAndWindow) {
    struct Case {
        const char* name;
        Lines lines;
        std::optional<std::int64_t> used;
        std::optional<std::int64_t> window;
        std::optional<std::string> model;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Usage is found by key, not by record type, inside nested objects: four levels down it is
    // read, five levels down or inside an array it is not. Fractions and missing counts add 0, so
    // 10.5 and 2 give 2. A count of all zeros is skipped with its window, and the older 5000 + 100
    // = 5100 and 272000 are used.
    const Case cases[] = {
        {"newest count wins", {tokenCount(100, 5, 128000), tokenCount(12000, 800)}, 12800, 272000, std::nullopt},
        {"zero counts are passed over", {tokenCount(5000, 100), tokenCount(0, 0, 0)}, 5100, 272000, std::nullopt},
        {"absent count is 0", {event(R"({"type":"token_count","info":{"last_token_usage":{"output_tokens":7}}})")}, 7,
         std::nullopt, std::nullopt},
        {"fractional count is absent",
         {event(R"({"type":"token_count","info":{"last_token_usage":{"input_tokens":10.5,"output_tokens":2}}})")}, 2,
         std::nullopt, std::nullopt},
        {"sum saturates", {tokenCount(max, max)}, max, 272000, std::nullopt},
        {"usage not an object", {event(R"({"type":"token_count","info":{"last_token_usage":[1,2]}})")}, std::nullopt,
         std::nullopt, std::nullopt},
        {"counts in an array are not found",
         {event(R"({"type":"token_count","info":[{"last_token_usage":{"input_tokens":9}}]})")}, std::nullopt,
         std::nullopt, std::nullopt},
        {"depth four is searched", {R"({"a":{"b":{"c":{"d":{"last_token_usage":{"input_tokens":9}}}}}})"}, 9,
         std::nullopt, std::nullopt},
        {"depth five is not", {R"({"a":{"b":{"c":{"d":{"e":{"last_token_usage":{"input_tokens":9}}}}}}})"},
         std::nullopt, std::nullopt, std::nullopt},
        {"model from the turn context", {turnContext("gpt-5"), turnContext("gpt-5-codex")}, std::nullopt,
         std::nullopt, "gpt-5-codex"},
        {"empty model is passed over", {turnContext("gpt-5"), turnContext("")}, std::nullopt, std::nullopt, "gpt-5"},
        {"model not a string", {R"({"type":"turn_context","payload":{"model":5}})"}, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reading = CodexTranscript::parse(c.lines);
        // Tests presence, not value, so an expected 0 would count as something. If nothing is
        // expected, parse must return no reading at all rather than an empty one.
        const bool anything = c.used || c.window || c.model;
        ASSERT_EQ(reading.has_value(), anything) << c.name;
        if (!reading) continue;
        EXPECT_EQ(reading->contextUsed, c.used) << c.name;
        EXPECT_EQ(reading->contextWindow, c.window) << c.name;
        EXPECT_EQ(reading->model, c.model) << c.name;
        EXPECT_EQ(reading->phase, std::nullopt) << c.name;
    }
}

TEST(CodexTranscriptParse, Title) {
    struct Case { const char* name; Lines lines; std::optional<std::string> title; };
    // A commentary names the session if it follows the newest prompt and has a long enough
    // sentence; "Ok. Sure." has none, so the prompt is used. The sentence loses its final full
    // stop. A blank prompt does not take over the title, which falls back to the older prompt.
    const Case cases[] = {
        {"prompt alone", {userMessage("  fix the   login flow\\n")}, "fix the login flow"},
        {"first commentary after the prompt",
         {userMessage("fix the login flow"), commentary("Reading the session store first."),
          commentary("Now the tests need another run.")},
         "Reading the session store first"},
        {"commentary before the prompt is not used",
         {commentary("An older progress message here."), userMessage("fix the login flow")}, "fix the login flow"},
        {"commentary without a long sentence", {userMessage("fix the login flow"), commentary("Ok. Sure.")},
         "fix the login flow"},
        {"the newest prompt names it", {userMessage("older prompt"), userMessage("newer prompt")}, "newer prompt"},
        {"a blank prompt leaves it open", {userMessage("older prompt"), userMessage("   ")}, "older prompt"},
        {"message not a string", {event(R"({"type":"user_message","message":["x"]})")}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reading = CodexTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;  // a prompt always sets the phase
        // A prompt whose message is no string still counts as a prompt: it sets the phase and
        // leaves the title unset.
        EXPECT_EQ(reading->sessionTitle, c.title) << c.name;
        EXPECT_EQ(reading->phase, AgentPhase::running) << c.name;
    }
}

// Folders are compared as exact text: a trailing slash or another letter case is a mismatch, so
// callers have to pass the path as Codex wrote it.
TEST(CodexTranscriptBelongsToProject, FirstWorkingFolderDecides) {
    struct Case { const char* name; Lines lines; bool belongs; };
    const std::string meta = sessionMeta("/home/dev/app");
    // The first line with a folder in string form settles the answer, even when a later one would
    // match. The cut line is no longer valid JSON but still holds its whole cwd. The 40 characters
    // kept of the turn context end just after the timestamp, before its cwd.
    const Case cases[] = {
        {"session meta", {meta, turnContext("gpt-5")}, true},
        {"other folder first", {sessionMeta("/home/dev/other"), meta}, false},
        {"cut line through the raw text", {meta.substr(0, meta.find("\"originator\""))}, true},
        {"trailing slash differs", {sessionMeta("/home/dev/app/")}, false},
        {"case differs", {sessionMeta("/home/dev/App")}, false},
        {"lines without a folder are passed over", {"not json", R"({"type":"x","cwd":7})", meta}, true},
        {"no folder", {turnContext("gpt-5").substr(0, 40), "{}"}, false},
        {"no lines", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodexTranscript::belongsToProject(c.lines, "/home/dev/app"), c.belongs) << c.name;
}

}  // namespace
}  // namespace orvane
