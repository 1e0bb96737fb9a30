/*
 * Checks how Gemini chat transcripts become a TranscriptReading, and how chat files and folders
 * are matched to a project. Small builders assemble single JSON lines, and tables of named cases
 * feed them to the functions of GeminiTranscript. The expected values describe a scan from the
 * last line back: phase, usage and title may each come from a different line, and a rewind ends
 * the scan. Two tests use chat files from the fixtures folder; the others work on strings held
 * here. The folder tests rest on two forms of a project path, as given and normalised to lower
 * case without a trailing slash.
 */
#include "core/activity/transcripts/gemini_transcript.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/foundation/json.hpp"

namespace orvane {
namespace {

using Lines = std::vector<std::string>;

// SHA-256 of the paths, worked out with sha256sum.
const std::string kHashOfApp = "d0b98cebe5b922e3328ba288d819d3fcb8cf52f5ed4d565bef354cf5b64f7927";         // /p/App
// The slash is part of the hashed bytes, so this digest has nothing in common with that of
// "/p/App". Tests use the pair to tell a path taken as given from one that was altered first.
const std::string kHashOfAppSlash = "fcf63f69e6c8c31250fd8206aca757a522f7e08e0d7b819cfa67a66fd13431ea";    // /p/App/
// The lower-cased path without a trailing slash is the normalised form, which belongsToProject
// accepts beside the path as given.
const std::string kHashOfLowerApp = "f69650730a96c0d351fae9babeb89b474c1e67a5d022bfa1082a878cfaf3ea47";    // /p/app

// The content goes in as raw JSON, so the caller brings the quotes of a string or a whole array of
// parts. Keep the layout compact: parse passes over a line with a blank after the colon of "type",
// and a blank added here would make the tests fail for the wrong reason.
std::string user(const std::string& content, const std::string& id = "u1") {
    return R"({"id":")" + id + R"(","timestamp":"2025-06-01T10:00:00.000Z","type":"user","content":)" + content + "}";
}

// Nothing is escaped here. A line break must be written as \\n in an ordinary C++ literal so that
// the JSON holds the escape \n; a bare line break or quote would make the line undecodable.
std::string prompt(const std::string& text) { return user("\"" + text + "\""); }

// The fields close the object right after a comma, so they must be at least one name and value,
// without outer braces.
std::string gemini(const std::string& fields) {
    return R"({"id":"g1","timestamp":"2025-06-01T10:00:05.000Z","type":"gemini",)" + fields + "}";
}

// Both arguments are raw JSON. The default content is text on purpose: with no open call it ends
// the turn, so a case about an answer still under way has to pass an empty JSON string instead.
std::string answer(const std::string& toolCalls, const std::string& content = R"("Done.")") {
    return gemini(R"("content":)" + content + R"(,"toolCalls":)" + toolCalls);
}

// The line has text and no tool calls, so it also sets the phase to turnEnded. The output count is
// there to be ignored: usage(5000) is expected to read as 5000, not 5040.
std::string usage(std::int64_t input, const std::string& model = "gemini-2.5-pro") {
    return gemini(R"("content":"ok","tokens":{"input":)" + std::to_string(input) + R"(,"output":40},"model":")" +
                  model + "\"");
}

// A full reading; Gemini never names a permission mode.
TranscriptReading liveReading(std::string model, std::int64_t used, std::int64_t window, AgentPhase phase,
                              std::string title) {
    // The pending tool and endedByUser keep their defaults here. A test that expects a waiting
    // call sets the tool fields afterwards, as WholeSession does.
    TranscriptReading r;
    r.model = std::move(model);
    r.contextUsed = used;
    r.contextWindow = window;
    r.phase = phase;
    r.sessionTitle = std::move(title);
    return r;
}

// Any test that puts this last expects turnEnded, since an error closes the turn just as a
// finished answer does.
const std::string kError = R"({"id":"e1","type":"error","content":"quota exceeded"})";
// It has neither an id nor a type, unlike a message record, so the reader has to know it by the
// key alone.
const std::string kRewind = R"({"$rewindTo":"u1"})";

// Lines that yield nothing must give no reading at all, not a reading with empty fields, so a
// caller can tell "nothing known" from "known but partly blank". The session header in the last of
// the five lines is valid JSON and still does not count as a message.
TEST(GeminiTranscriptParse, NothingToRead) {
    EXPECT_EQ(GeminiTranscript::parse(Lines{}), std::nullopt);
    EXPECT_EQ(GeminiTranscript::parse(Lines{
                  R"(e":"gemini","content":"cut"})",     // a fragment
                  " " + prompt("leading blank"),          // not at the start of the line
                  R"({"id":"g","type": "gemini","content":"x"})",  // blank after the colon: not decoded
                  R"({"id":"u","type":"user","content":"x")",      // does not decode
                  R"({"sessionId":"s","projectHash":"h","kind":"main"})",
              }),
              std::nullopt);
    // A record needs a string id, whatever its type.
    EXPECT_EQ(GeminiTranscript::parse(Lines{R"({"type":"user","content":"fix it"})",
                                            R"({"id":7,"type":"user","content":"fix it"})"}),
              std::nullopt);
}

// Each field comes from the newest line able to supply it. The last answer gives the phase and the
// tool but has no tokens, so usage and model come from the answer before it, and the title from
// the prompt further up.
TEST(GeminiTranscriptParse, WholeSession) {
    const Lines lines = {
        R"({"sessionId":"s1","projectHash":")" + kHashOfApp + R"(","startTime":"2025-06-01T10:00:00.000Z"})",
        prompt("fix the build"),
        usage(5000),
        answer(R"([{"id":"c1","name":"run_shell_command","status":"awaiting_approval"}])", R"("")"),
    };
    TranscriptReading expected =
        liveReading("gemini-2.5-pro", 5000, 1'048'576, AgentPhase::awaitingApproval, "fix the build");
    expected.pendingToolName = "run_shell_command";
    // The call has no arguments, which gives an empty target and not a missing one. A missing
    // target means that no named call is waiting.
    expected.pendingToolTarget = "";
    EXPECT_EQ(GeminiTranscript::parse(lines), expected);
}

// While "Apply this change?" stands, the chat file holds the call as
// "scheduled"; the request names it as the dialog does.
TEST(GeminiTranscriptParse, PendingToolOfACallToConfirm) {
    // An empty tool and target stand for "no call to confirm", while a target of "" stands for a
    // named call without a usable argument. The two must stay apart in the comparison.
    struct Case { const char* name; std::string calls; std::optional<std::string> tool, target; };
    // The display name wins over the name when both are present: "replace" with "Edit" gives
    // "Edit". The target is the file path or the command, and neighbouring arguments such as
    // old_string or description must not leak into it.
    const Case cases[] = {
        {"edit with its display name and file",
         R"([{"id":"c1","name":"replace","displayName":"Edit","status":"scheduled","args":{"file_path":"/p/App/a.c","old_string":"x"}}])",
         "Edit", "/p/App/a.c"},
        {"shell command without a display name",
         R"([{"id":"c1","name":"run_shell_command","status":"scheduled","args":{"command":"make test","description":"x"}}])",
         "run_shell_command", "make test"},
        {"the call to confirm, not the finished one before it",
         R"([{"name":"read_file","status":"success","args":{"absolute_path":"/p/b"}},{"name":"write_file","status":"awaiting_approval","args":{"file_path":"/p/c"}}])",
         "write_file", "/p/c"},
        {"no arguments", R"([{"name":"web_fetch","status":"scheduled"}])", "web_fetch", ""},
        {"a running call names nothing", R"([{"name":"run_shell_command","status":"executing"}])", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The answer has empty content, so only the state of its calls can shape the result.
        const auto reading = GeminiTranscript::parse(Lines{prompt("fix it"), answer(c.calls, R"("")")});
        // A failed ASSERT leaves the whole test, so the optional is not dereferenced when empty;
        // the later cases then do not run either.
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->pendingToolName, c.tool) << c.name;
        EXPECT_EQ(reading->pendingToolTarget, c.target) << c.name;
    }
}

// Within one answer the order is: a call to confirm, then a running call, then text. Without text
// and with finished calls only, the turn still counts as running. Among prompts, a command ends
// the turn and real text starts one, while a blank prompt decides nothing and hands the question
// to the older line.
TEST(GeminiTranscriptParse, PhaseFromTheNewestMessage) {
    struct Case { const char* name; Lines lines; std::optional<AgentPhase> phase; };
    // A tool call list that is no array, or that holds one element which is no object, is dropped
    // whole. The answer [{"status":"awaiting_approval"},7] therefore falls back to its text
    // "Done." and reads as turnEnded, not as awaitingApproval.
    const Case cases[] = {
        {"prompt after an answer", {answer("[]"), prompt("fix the build")}, AgentPhase::running},
        {"slash command", {prompt("/help")}, AgentPhase::turnEnded},
        {"question mark command", {prompt("? what")}, AgentPhase::turnEnded},
        {"command after trimming", {prompt("  \\n/stats")}, AgentPhase::turnEnded},
        {"empty prompt leaves it open", {answer("[]"), prompt("  ")}, AgentPhase::turnEnded},
        {"approval wins over a running call",
         {answer(R"([{"status":"executing"},{"status":"awaiting_approval"}])")}, AgentPhase::awaitingApproval},
        {"scheduled call waits for its confirmation", {answer(R"([{"status":"scheduled"}])")},
         AgentPhase::awaitingApproval},
        {"validating call", {answer(R"([{"status":"validating"}])")}, AgentPhase::running},
        {"finished calls with text", {answer(R"([{"status":"success"},{"status":"error"},{"name":"x"}])")},
         AgentPhase::turnEnded},
        {"no text, no pending call", {answer(R"([{"status":"success"}])", R"("")")}, AgentPhase::running},
        {"blanks count as text", {answer("[]", R"("  ")")}, AgentPhase::turnEnded},
        {"text from content parts", {answer("[]", R"([{"text":"Done"}])")}, AgentPhase::turnEnded},
        {"tool calls not all objects", {answer(R"([{"status":"awaiting_approval"},7])")}, AgentPhase::turnEnded},
        {"tool calls not an array", {answer(R"({"status":"awaiting_approval"})")}, AgentPhase::turnEnded},
        {"error", {prompt("fix the build"), kError}, AgentPhase::turnEnded},
        {"other types are passed over", {kError, R"({"id":"i","type":"info","content":"x"})"}, AgentPhase::turnEnded},
    };
    for (const auto& c : cases) {
        const auto reading = GeminiTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->phase, c.phase) << c.name;
        EXPECT_EQ(reading->permissionMode, std::nullopt) << c.name;
        // The waiting calls in the table have no name, so even awaitingApproval must leave tool
        // and target unset. Giving one of them a name would break this shared check.
        EXPECT_EQ(reading->pendingToolName, std::nullopt) << c.name;
        EXPECT_EQ(reading->pendingToolTarget, std::nullopt) << c.name;
    }
}

// Usage, model and window belong together: they come from the same answer, the newest with a
// whole, non-zero input count. With 5000 tokens from gemini-2.5-pro followed by 0 from
// gemini-2.5-flash, the reading keeps 5000 and the pro model. An unusable count hides the model of
// its line as well.
TEST(GeminiTranscriptParse, UsageAndModelWindow) {
    struct Case {
        const char* name;
        Lines lines;
        std::optional<std::int64_t> used;
        std::optional<std::string> model;
        // The window follows from the model name alone, so a missing or empty model leaves it
        // unset even though usage is known.
        std::optional<std::int64_t> window;
    };
    const Case cases[] = {
        {"zero input is passed over", {usage(5000), usage(0, "gemini-2.5-flash")}, 5000, "gemini-2.5-pro", 1'048'576},
        {"gemma", {usage(900, "gemma-4-27b")}, 900, "gemma-4-27b", 256'000},
        {"gemma prefix is case-sensitive", {usage(900, "Gemma-4-27b")}, 900, "Gemma-4-27b", 1'048'576},
        {"empty model", {usage(900, "")}, 900, "", std::nullopt},
        {"no model", {gemini(R"("content":"ok","tokens":{"input":700})")}, 700, std::nullopt, std::nullopt},
        {"input not a number", {gemini(R"("content":"ok","tokens":{"input":"700"},"model":"m")")}, std::nullopt,
         std::nullopt, std::nullopt},
        {"input not whole", {gemini(R"("content":"ok","tokens":{"input":7.5},"model":"m")")}, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reading = GeminiTranscript::parse(c.lines);
        ASSERT_TRUE(reading) << c.name;  // every answer sets the phase
        // This holds for the whole table because its answers have text and no tool calls; a new
        // case needs the same shape.
        EXPECT_EQ(reading->phase, AgentPhase::turnEnded) << c.name;
        EXPECT_EQ(reading->contextUsed, c.used) << c.name;
        EXPECT_EQ(reading->model, c.model) << c.name;
        EXPECT_EQ(reading->contextWindow, c.window) << c.name;
    }
}

// Commands and context inserts are skipped and the scan goes on to an older prompt, so asking for
// /help does not wipe the title. Runs of blanks shrink to one space, and content parts are joined
// without a separator: "add " and "tests" give "add tests".
TEST(GeminiTranscriptParse, TitleFromTheNewestRealPrompt) {
    struct Case { const char* name; Lines lines; std::optional<std::string> title; };
    const Case cases[] = {
        {"newest prompt", {prompt("older"), prompt("  fix   the build\\n")}, "fix the build"},
        {"commands are no prompts", {prompt("fix the build"), prompt("/help"), prompt("? what")}, "fix the build"},
        {"context inserts are no prompts",
         {prompt("fix the build"), prompt("<session_context>cwd</session_context>"), prompt("<hook_context>x")},
         "fix the build"},
        {"content parts", {user(R"([{"text":"add "},{"text":"tests"}])")}, "add tests"},
        {"only commands", {prompt("/help")}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reading = GeminiTranscript::parse(c.lines);
        // A chat with nothing but a command still gives a reading, because the command settles the
        // phase; only the title is missing.
        ASSERT_TRUE(reading) << c.name;
        EXPECT_EQ(reading->sessionTitle, c.title) << c.name;
    }
}

// The lines of a chat file Gemini CLI 0.72 wrote against a loopback model
// (tests/fixtures/agents/gemini).
Lines recordedChat(const std::string& name) {
    // ORVANE_FIXTURES_DIR must be defined as a string literal by the build. If the file can't be
    // opened, the loop below reads nothing and the list stays empty.
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/agents/gemini/" + name);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // EXPECT and not ASSERT, because a function that returns a value can't use the fatal form.
    // With an empty list parse gives nullopt, so the caller's own ASSERT stops the test.
    EXPECT_FALSE(lines.empty()) << name;
    return lines;
}

TEST(GeminiTranscriptParse, RecordedDialogAndRefusal) {
    // While "Apply this change?" stands, the call is "scheduled".
    const auto asking = GeminiTranscript::parse(recordedChat("chat-at-dialog.jsonl"));
    ASSERT_TRUE(asking);
    EXPECT_EQ(asking->phase, AgentPhase::awaitingApproval);
    EXPECT_EQ(asking->pendingToolName, "WriteFile");
    EXPECT_EQ(asking->pendingToolTarget, "/tmp/status-rec/proj/a.txt");
    EXPECT_EQ(asking->sessionTitle, "write hi to a.txt");
    // Escape at the dialog rewinds the turn.
    const auto refused = GeminiTranscript::parse(recordedChat("chat-after-deny.jsonl"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->phase, AgentPhase::turnEnded);
    // The phase is turnEnded for a finished answer too; this flag is what tells a refusal by the
    // user from a normal end.
    EXPECT_TRUE(refused->endedByUser);
    EXPECT_EQ(refused->pendingToolName, std::nullopt);
}

// What a rewind does depends on its place in the scan. Reached before any phase is known, it ends
// the turn and the scan; reached later, it counts only if the line also has a message type and so
// gets decoded.
TEST(GeminiTranscriptParse, RewindStopsTheScan) {
    // Newer than every message: the user refused the tool and the turn is over.
    const auto refused = GeminiTranscript::parse(Lines{prompt("fix the build"), usage(5000), kRewind});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->phase, AgentPhase::turnEnded);
    EXPECT_TRUE(refused->endedByUser);
    // The 5000 tokens stand above the rewind, in the part the scan no longer reaches.
    EXPECT_EQ(refused->contextUsed, std::nullopt);

    // Below a known phase a rewind without a message type is not even decoded.
    const auto past = GeminiTranscript::parse(Lines{prompt("fix the build"), kRewind, usage(5000)});
    ASSERT_TRUE(past);
    // The usage line has already set the phase, so the bare rewind is passed over and the scan
    // still finds the prompt above it.
    EXPECT_EQ(past->sessionTitle, "fix the build");

    // One that is decoded stops the scan before the older prompt.
    const auto stopped =
        GeminiTranscript::parse(Lines{prompt("fix the build"), R"({"$rewindTo":"u1","type":"user"})", usage(5000)});
    ASSERT_TRUE(stopped);
    // Usage is newer than the rewind and was picked up before the stop, so it stays; only what is
    // older gets lost.
    EXPECT_EQ(stopped->contextUsed, 5000);
    EXPECT_EQ(stopped->sessionTitle, std::nullopt);

    // A rewind value that is no string is no rewind.
    const auto notRewind = GeminiTranscript::parse(Lines{prompt("fix the build"), R"({"$rewindTo":1})"});
    ASSERT_TRUE(notRewind);
    EXPECT_EQ(notRewind->sessionTitle, "fix the build");
}

// The legacy form is one JSON document with a "messages" array instead of one record per line. The
// same rules for phase, usage and title apply once the array is read, so the result can be
// compared with an ordinary reading.
TEST(GeminiTranscriptParseLegacyDocument, ReadsTheMessages) {
    // Pretty-printed: the legacy reader needs no compact layout.
    const std::string document = R"({
  "sessionId": "s1",
  "messages": [
    {"id": "u1", "type": "user", "content": "fix the build"},
    {"id": "g1", "type": "gemini", "content": "", "tokens": {"input": 4200}, "model": "gemini-2.5-flash",
     "toolCalls": [{"status": "executing"}]}
  ]
})";
    // The answer has no text but an executing call, hence running. The title comes from the older
    // prompt in the same array.
    EXPECT_EQ(GeminiTranscript::parseLegacyDocument(document),
              liveReading("gemini-2.5-flash", 4200, 1'048'576, AgentPhase::running, "fix the build"));

    const auto rewound = GeminiTranscript::parseLegacyDocument(
        R"({"messages":[{"id":"u1","type":"user","content":"fix it"},{"$rewindTo":"u1"},{"id":"e","type":"error"}]})");
    ASSERT_TRUE(rewound);
    EXPECT_EQ(rewound->phase, AgentPhase::turnEnded);
    // The error has already settled the phase, yet the rewind still hides the prompt. In the line
    // format a bare rewind at this place would have been passed over, because there it isn't
    // decoded.
    EXPECT_EQ(rewound->sessionTitle, std::nullopt);
}

// A document is taken whole or not at all. One null among the messages discards the valid prompt
// beside it, and so does a missing closing brace; an empty array counts as nothing to read.
TEST(GeminiTranscriptParseLegacyDocument, Errors) {
    const char* const documents[] = {
        "",
        "not json",
        R"({"messages":[{"id":"u1","type":"user","content":"fix it"})",
        R"([{"id":"u1","type":"user","content":"fix it"}])",
        R"({"history":[{"id":"u1","type":"user","content":"fix it"}]})",
        R"({"messages":{"id":"u1","type":"user","content":"fix it"}})",
        R"({"messages":[{"id":"u1","type":"user","content":"fix it"},null]})",
        R"({"messages":[]})",
    };
    for (const char* document : documents)
        EXPECT_EQ(GeminiTranscript::parseLegacyDocument(document), std::nullopt) << document;
}

// Arrays are walked in order and nested arrays too, so [{"text":"a"},"b",{"x":1},["c"]] gives
// "abc". Parts without a string text add nothing, and other kinds of value give an empty string
// instead of an error.
TEST(GeminiTranscriptContentText, JoinsTheTexts) {
    struct Case { const char* json; std::string text; };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"({"text":"from an object"})", "from an object"},
        {R"({"text":5})", ""},
        {R"([{"text":"a"},"b",{"x":1},["c"]])", "abc"},
        {"[]", ""},
        {"42", ""},
        {"true", ""},
        {"null", ""},
    };
    // One parser serves all cases, and each value is used up before the next parse, so no case
    // relies on a value outliving a later call.
    json::Parser parser;
    for (const auto& c : cases) {
        const auto value = parser.parse(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(GeminiTranscript::contentText(value), c.text) << c.json;
    }
    // Absent content reads the same as empty content, so callers may pass on a failed lookup as it
    // is.
    EXPECT_EQ(GeminiTranscript::contentText(std::nullopt), "");
}

// Callers must trim first: " /help" with a leading blank passes as a prompt here, while parse does
// recognise a command behind blanks. The inserts are matched by their full opening tag, so
// "<session>" is still a prompt.
TEST(GeminiTranscriptIsNonPromptText, CommandsAndInserts) {
    struct Case { const char* text; bool nonPrompt; };
    const Case cases[] = {
        {"", true},
        {"/help", true},
        {"?", true},
        {"<session_context>x", true},
        {"<hook_context>", true},
        {"fix the build", false},
        {" /help", false},  // prefix tests on the text as given
        {"<session>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GeminiTranscript::isNonPromptText(c.text), c.nonPrompt) << c.text;
}

// Only the prefix "session-" and the ending .json or .jsonl count, both case-sensitive. Nothing is
// required between them, so "session-.json" passes.
TEST(GeminiTranscriptFiles, SessionFileNames) {
    struct Case { const char* name; bool session; };
    const Case cases[] = {
        {"session-2025-01-01T10-00-abc.json", true},
        {"session-x.jsonl", true},
        {"session-.json", true},
        {"session-x.json.bak", false},
        {"chat-x.json", false},
        {"Session-x.json", false},
        {"session-x.JSON", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GeminiTranscript::isSessionFile(c.name), c.session) << c.name;
}

// The first decodable line with a string "kind" at its top level decides, and later lines are not
// consulted: "main" followed by "subagent" is a main conversation.
TEST(GeminiTranscriptFiles, SubagentTranscripts) {
    struct Case { const char* name; Lines lines; bool subagent; };
    const Case cases[] = {
        {"subagent", {R"({"sessionId":"s","kind":"subagent"})"}, true},
        {"main conversation", {R"({"sessionId":"s","kind":"main"})", R"({"kind":"subagent"})"}, false},
        {"lines without a string kind are passed over",
         {"garbage \"kind\"", R"({"kind":5})", R"({"kind":"subagent")", R"({"kind":"subagent"})"}, true},
        {"nested kind does not count", {R"({"meta":{"kind":"subagent"}})"}, false},
        {"no kind", {prompt("fix it")}, false},
        {"no lines", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GeminiTranscript::isSubagentTranscript(c.lines), c.subagent) << c.name;
}

// A file belongs to a project if its first string hash matches the path as given or its normalised
// form. For "/p/App/" these are the hashes of "/p/App/" and "/p/app"; the hash of "/p/App" is
// neither and is refused.
TEST(GeminiTranscriptFiles, BelongsToProject) {
    const auto head = [](const std::string& hash) {
        return R"({"sessionId":"s1","projectHash":")" + hash + R"(","startTime":"2025-06-01T10:00:00.000Z"})";
    };
    struct Case { const char* name; Lines lines; std::string project; bool belongs; };
    // The cut at 100 characters leaves the hash whole: 33 characters come before it and 64 belong
    // to it, so it ends at 97 and its closing quote is the 98th. The line no longer decodes, and
    // the hash has to be found in the raw text.
    const Case cases[] = {
        {"normalised path", {head(kHashOfLowerApp)}, "/p/App/", true},
        {"path as given", {head(kHashOfAppSlash)}, "/p/App/", true},
        {"other project", {head(kHashOfApp)}, "/p/App/", false},
        {"first hash decides", {head(kHashOfApp), head(kHashOfLowerApp)}, "/p/app", false},
        {"cut line through the raw text", {head(kHashOfApp).substr(0, 100)}, "/p/App", true},
        {"hash not a string is passed over", {R"({"projectHash":1})", head(kHashOfApp)}, "/p/App", true},
        {"no hash", {prompt("fix it")}, "/p/App", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeminiTranscript::belongsToProject(c.lines, c.project), c.belongs) << c.name;
}

// The slug comes from the last folder of the path. ASCII letters are lower-cased, each run of
// other characters apart from digits becomes one hyphen, and hyphens at the ends go. In "Café
// Crème" the é and the blank form one run, giving "caf-cr-me". If nothing is left, "project"
// stands in.
TEST(GeminiTranscriptFolders, Slugs) {
    struct Case { const char* path; const char* slug; };
    const Case cases[] = {
        {"/Users/me/My Project.v2/", "my-project-v2"},
        {"/srv/__x__", "x"},
        {"/srv/A--B", "a-b"},
        {"/srv/Caf\xC3\xA9 Cr\xC3\xA8me", "caf-cr-me"},
        {"/srv/\xE6\xBC\xA2\xE5\xAD\x97", "project"},
        {"relative", "relative"},
        {"/", "project"},
        {"", "project"},
        {"/srv/---", "project"},
    };
    for (const auto& c : cases) EXPECT_EQ(GeminiTranscript::projectSlug(c.path), c.slug) << c.path;
}

TEST(GeminiTranscriptFolders, ChatFolders) {
    EXPECT_EQ(GeminiTranscript::projectHash("/p/App"), kHashOfApp);
    EXPECT_EQ(GeminiTranscript::projectHash("/p/App/"), kHashOfAppSlash);
    EXPECT_EQ(GeminiTranscript::projectHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The order matters: the slug folder comes first and the folder named by the hash second. The
    // hash is taken from the path as it is, without lower-casing.
    const std::vector<std::string> expected = {"/Users/me/.gemini/tmp/app/chats",
                                               "/Users/me/.gemini/tmp/" + kHashOfApp + "/chats"};
    EXPECT_EQ(GeminiTranscript::candidateTranscriptDirectories("/p/App", "/Users/me/"), expected);
    EXPECT_EQ(GeminiTranscript::transcriptDirectory("/p/App", "/Users/me//"), expected[0]);
    EXPECT_EQ(GeminiTranscript::legacyTranscriptDirectory("/p/App", "/Users/me"), expected[1]);
}

// The project path loses its trailing slash and is looked up as it is, then lower-cased; the keys
// are not altered. An unusable identifier under the first key lets the second one be tried, but a
// single value that is no string voids the whole registry, even for other projects.
TEST(GeminiTranscriptFolders, RegisteredIdentifier) {
    struct Case { const char* name; std::string registry; std::string project; std::optional<std::string> id; };
    const Case cases[] = {
        {"lower-cased key", R"({"projects":{"/p/app":"app-1"}})", "/p/App/", "app-1"},
        // Linux paths differ by case: the path as it is comes first.
        {"key as it is", R"({"projects":{"/p/App":"app-1"}})", "/p/App/", "app-1"},
        {"as it is before lower-cased", R"({"projects":{"/p/app":"low","/p/App":"as-is"}})", "/p/App", "as-is"},
        {"trailing slash in the key", R"({"projects":{"/p/app/":"app-1"}})", "/p/App", std::nullopt},
        {"absent", R"({"projects":{"/p/other":"o"}})", "/p/App", std::nullopt},
        {"a value that is no string", R"({"projects":{"/p/app":"app-1","/q":5}})", "/p/App", std::nullopt},
        {"projects not an object", R"({"projects":[["/p/app","app-1"]]})", "/p/App", std::nullopt},
        {"no projects", R"({"/p/app":"app-1"})", "/p/App", std::nullopt},
        {"not an object", R"(["/p/app"])", "/p/App", std::nullopt},
        {"not json", "{", "/p/App", std::nullopt},
        // Identifiers become a folder of a path: anything else is ignored.
        {"parent folder", R"({"projects":{"/p/app":".."}})", "/p/App", std::nullopt},
        {"this folder", R"({"projects":{"/p/app":"."}})", "/p/App", std::nullopt},
        {"path", R"({"projects":{"/p/app":"../../.ssh"}})", "/p/App", std::nullopt},
        {"absolute path", R"({"projects":{"/p/app":"/etc"}})", "/p/App", std::nullopt},
        {"NUL", R"({"projects":{"/p/app":"a\u0000b"}})", "/p/App", std::nullopt},
        {"empty", R"({"projects":{"/p/app":""}})", "/p/App", std::nullopt},
        {"unsafe key as it is falls back", R"({"projects":{"/p/App":"..","/p/app":"app-1"}})", "/p/App", "app-1"},
        {"dots inside a name", R"({"projects":{"/p/app":"..app"}})", "/p/App", "..app"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeminiTranscript::registeredIdentifier(c.project, c.registry), c.id) << c.name;
        // With a registry given, an unregistered project gets no folder at all; this overload
        // doesn't fall back to the slug.
        const auto folder = GeminiTranscript::transcriptDirectory(c.project, c.registry, "/home/me/");
        EXPECT_EQ(folder, c.id ? std::optional("/home/me/.gemini/tmp/" + *c.id + "/chats") : std::nullopt) << c.name;
    }
}

// The marker text is trimmed, then both paths are normalised and compared whole, so "/p/apple"
// doesn't match "/p/app". An empty marker owns nothing, even when the project is empty too.
TEST(GeminiTranscriptFolders, DirectoryOwnsProject) {
    struct Case { const char* name; std::string marker; std::string project; bool owns; };
    const Case cases[] = {
        {"trimmed and normalised", "  /p/App/\n", "/p/app", true},
        {"exact", "/p/app", "/p/app/", true},
        {"other project", "/p/apple", "/p/app", false},
        {"blank marker", " \n\t", "/p/app", false},
        {"empty marker", "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeminiTranscript::directoryOwnsProject(c.marker, c.project), c.owns) << c.name;
}

// Only names starting with "gemma-4" get the smaller window; "gemma-3-27b" falls to the general
// value like any other non-empty name.
TEST(GeminiTranscriptContextWindow, ByModel) {
    EXPECT_EQ(GeminiTranscript::contextWindow(""), std::nullopt);
    EXPECT_EQ(GeminiTranscript::contextWindow("gemma-4"), 256'000);
    EXPECT_EQ(GeminiTranscript::contextWindow("gemma-3-27b"), 1'048'576);
    EXPECT_EQ(GeminiTranscript::contextWindow("gemini-2.5-pro"), 1'048'576);
}

}  // namespace
}  // namespace orvane
