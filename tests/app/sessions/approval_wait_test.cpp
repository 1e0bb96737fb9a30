// The waits of the three agents as their current releases show them: the
// prompt on screen with Gemini's steady and Codex's blinking title, Claude's
// tool call, the request each one names, the keys each prompt takes, and a
// draft that is no work.
#include <QSignalSpy>

#include "tests/app/app_test_main.hpp"
#include "tests/app/sessions/fake_agent.hpp"

using orvane::AgentPhase;
using orvane::TranscriptReading;

namespace {

// The prompts drawn near the bottom, as the agents draw them.
const std::string kGeminiDialog =
    "\033[14;1H\xE2\x94\x82 ? Edit src/parser.c: a => b\r\n"
    "\xE2\x94\x82 Apply this change?\r\n"
    "\xE2\x94\x82 \xE2\x97\x8F 1. Allow once\r\n"
    "\xE2\x94\x82   2. Allow for this session\r\n"
    "\xE2\x94\x82   3. No, suggest changes (esc)\r\n";
const std::string kCodexPrompt =
    "\033[14;1H  Would you like to run the following command?\r\n"
    "  Reason: Remove the stale build folder\r\n"
    "  $ rm -rf build\r\n"
    "\xE2\x80\xBA 1. Yes, proceed (y)\r\n"
    "  2. No, and tell Codex what to do differently (esc)\r\n";
const std::string kClaudePrompt =
    "\033[14;1H Do you want to make this edit to parser.c?\r\n"
    " \xE2\x9D\xAF 1. Yes\r\n"
    "   2. No, and tell Claude what to do differently (esc)\r\n";

std::string title(const std::string& text) { return "\033]0;" + text + "\007"; }

// Output as the agent prints it; its title and folder events arrive on the
// next turn of the event loop, as from the terminal.
void show(SessionController& s, const std::string& bytes) {
    s.engine().feed(bytes);
    QCoreApplication::processEvents();
}

TranscriptReading pendingTool(AgentPhase phase, std::string tool, std::string target) {
    TranscriptReading r;
    r.phase = phase;
    r.pendingToolName = std::move(tool);
    r.pendingToolTarget = std::move(target);
    return r;
}

TranscriptReading phase(AgentPhase p, bool endedByUser = false) {
    TranscriptReading r;
    r.phase = p;
    r.endedByUser = endedByUser;
    r.contextUsed = endedByUser ? 2 : 1;  // a line unlike the one before
    return r;
}

}  // namespace

class ApprovalWaitTest : public FakeAgentTest {
    Q_OBJECT

    std::unique_ptr<SessionController> promptSent(SessionKind kind) {
        auto s = session(kind, kNone);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kNone), 10000); }();
        s->engine().sendText("fix it\r");
        [&] { QTRY_COMPARE(s->status(), SessionStatus::working); }();
        return s;
    }

private slots:
    void initTestCase() { setUpBench(); }
    void cleanupTestCase() { tearDownBench(); }
    void init() { resetBench(); }

    // Gemini keeps the call "scheduled" and titles the window "✋ Action
    // Required (<folder>)" while its dialog stands: a wait at once, steady
    // through any silence, with the call as its request; the title is no
    // name; Approve is the dialog's Enter.
    void geminiDialog() {
        auto s = promptSent(SessionKind::gemini);
        QSignalSpy attention(s.get(), &SessionController::attentionNeeded);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), pendingTool(AgentPhase::awaitingApproval, "Edit", "src/parser.c"));
        show(*s, title("\xE2\x9C\x8B  Action Required (project)") + kGeminiDialog);
        QTRY_COMPARE(s->status(), SessionStatus::waiting);
        const Request request{"Edit", "src/parser.c"};
        QCOMPARE(s->pendingRequest(), std::optional(request));
        QCOMPARE(attention.size(), 1);
        QCOMPARE(s->displayTitle(), std::string("Gemini"));

        const auto wait = s->waitID();
        for (double after : {7.0, 30.0, 120.0}) {
            clock_ = plus(kStart, after);
            s->statusTick();
            QCOMPARE(s->status(), SessionStatus::waiting);
            QCOMPARE(s->waitID(), wait);
        }

        QVERIFY(s->typing().answerApproval(Decision::approve, clock_, wait, request));
        QCOMPARE(typedAfterFlush(*s), QByteArray("fix it\r\r"));
        // The tool runs: the dialog is gone and the chat file moves on.
        show(*s, "\033[2J" + title("\xE2\x9C\xA6  Working\xE2\x80\xA6 (project)"));
        s->transcript().applyTelemetry(*s->transcript().telemetry(), phase(AgentPhase::running));
        QCOMPARE(s->status(), SessionStatus::working);
        QCOMPARE(s->displayTitle(), std::string("Gemini"));
    }

    // Codex blinks "[ . ] Action Required" and "[ ! ] …" about once a
    // second: one wait, held
    // between blinks and through silence, whose request is the rollout's
    // pending call; the task's title names the session; Deny is Escape.
    void codexBlinkingPrompt() {
        auto s = promptSent(SessionKind::codex);
        QSignalSpy attention(s.get(), &SessionController::attentionNeeded);
        const std::string target = "rm -rf build \xE2\x80\x94 Remove the stale build folder";
        s->transcript().applyTelemetry(*s->transcript().telemetry(), pendingTool(AgentPhase::running, "shell", target));
        QCOMPARE(s->status(), SessionStatus::working);
        show(*s, title("\xE2\xA0\xB9 Clean up the build | project"));
        show(*s, title("[ ! ] Action Required | Clean up the build | project") + kCodexPrompt);
        QTRY_COMPARE(s->status(), SessionStatus::waiting);
        const Request request{"shell", target};
        QCOMPARE(s->pendingRequest(), std::optional(request));
        const auto wait = s->waitID();

        for (int blink = 1; blink <= 20; ++blink) {
            clock_ = plus(kStart, blink);
            // Its own frames, and a task title between them as an older release showed.
            const char* frames[] = {"[ . ] Action Required | Clean up the build | project",
                                    "[ ! ] Action Required | Clean up the build | project",
                                    "\xE2\xA0\xB9 Clean up the build | project"};
            show(*s, title(frames[blink % 3]));
            s->statusTick();
            QCOMPARE(s->status(), SessionStatus::waiting);
            QCOMPARE(s->waitID(), wait);
        }
        QCOMPARE(attention.size(), 1);
        QCOMPARE(s->displayTitle(), std::string("Clean up the build"));

        QVERIFY(s->typing().answerApproval(Decision::deny, clock_, wait, request));
        QCOMPARE(typedAfterFlush(*s), QByteArray("fix it\r\x1B"));
        QVERIFY(!s->typing().answerApproval(Decision::approve, clock_, wait, request));
    }

    // Codex's approval key is "y"; the title alone, without its prompt on
    // screen, still waits (the old rule), and a blink right after the answer
    // starts no new wait.
    void codexApproveKey() {
        auto s = promptSent(SessionKind::codex);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), pendingTool(AgentPhase::running, "exec_command", "npm test"));
        show(*s, title("Action Required"));
        QTRY_COMPARE(s->status(), SessionStatus::waiting);
        const auto wait = s->waitID();
        QVERIFY(s->typing().answerApproval(Decision::approve, clock_, wait, {"exec_command", "npm test"}));
        QCOMPARE(typedAfterFlush(*s), QByteArray("fix it\ry"));
        s->transcript().applyTelemetry(*s->transcript().telemetry(), phase(AgentPhase::running));
        QCOMPARE(s->status(), SessionStatus::working);
        show(*s, title("Action Required"));
        QCOMPARE(s->status(), SessionStatus::working);
        QCOMPARE(s->waitID(), wait);
    }

    // Claude's tool call waits once its prompt is drawn, not before (an
    // allowed tool runs unasked); refusing it ends the turn at once, and
    // asks for nobody.
    void claudeDeny() {
        auto s = promptSent(SessionKind::claude);
        QSignalSpy attention(s.get(), &SessionController::attentionNeeded);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), pendingTool(AgentPhase::awaitingApproval, "Edit", "src/parser.c"));
        show(*s, "\033[13;1H\xE2\x8F\xBA Update(src/parser.c)");
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::working);

        show(*s, kClaudePrompt);
        QTRY_COMPARE(s->status(), SessionStatus::waiting);
        QCOMPARE(attention.size(), 1);
        QVERIFY(s->typing().answerApproval(Decision::deny, clock_, s->waitID(), {"Edit", "src/parser.c"}));
        QCOMPARE(typedAfterFlush(*s), QByteArray("fix it\r\x1B"));

        show(*s, "\033[2J\033[14;1H  \xE2\x8E\xBF  Interrupted by user");
        s->transcript().applyTelemetry(*s->transcript().telemetry(), phase(AgentPhase::turnEnded, true));
        QCOMPARE(s->status(), SessionStatus::idle);
        QCOMPARE(attention.size(), 1);
    }

    // Letters and Ctrl+U in the input box are a draft: no work, and no
    // "finished" after it; Enter sends the prompt and starts the turn.
    void draftIsNoWork() {
        auto s = session(SessionKind::claude, kNone);
        QSignalSpy attention(s.get(), &SessionController::attentionNeeded);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kNone), 10000);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), phase(AgentPhase::turnEnded));
        for (const char* key : {"f", "i", "x", "\x15", "f"}) {
            s->engine().sendText(key);
            show(*s, key);  // the agent's echo
            QCOMPARE(s->status(), SessionStatus::ready);
        }
        clock_ = plus(kStart, 7);
        s->statusTick();
        QVERIFY(s->status() != SessionStatus::working);
        QCOMPARE(attention.size(), 0);

        s->engine().sendText("\r");
        show(*s, "\r\nThinking");
        QCOMPARE(s->status(), SessionStatus::working);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), phase(AgentPhase::turnEnded, false));
        clock_ = plus(kStart, 14);
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::idle);
        QCOMPARE(attention.size(), 1);
    }
};

ORVANE_APP_TEST(ApprovalWaitTest);

#include "approval_wait_test.moc"
