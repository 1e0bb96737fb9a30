#include <QSignalSpy>

#include "tests/app/app_test_main.hpp"
#include "tests/app/sessions/fake_agent.hpp"

class AgentTypingTest : public FakeAgentTest {
    Q_OBJECT
private slots:
    void initTestCase() { setUpBench(); }
    void cleanupTestCase() { tearDownBench(); }
    void init() { resetBench(); }

    // A decision counts only for the wait and the request it was shown for,
    // once, within 900 s, while the session waits.
    void answerApproval() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        s->engine().sendText("x\r");  // the user sent a prompt: a wait then calls for attention
        QTRY_COMPARE(typed(), QByteArray("x\r"));
        const Request request{"Write", "a.txt"};

        // No request known yet: nothing to answer.
        s->applyStatus(SessionStatus::waiting);
        QVERIFY(!s->typing().answerApproval(Decision::approve, clock_, s->waitID(), request));

        orvane::TranscriptReading reading;
        reading.phase = orvane::AgentPhase::awaitingApproval;
        reading.pendingToolName = "Write";
        reading.pendingToolTarget = "a.txt";
        s->transcript().applyTelemetry(*s->transcript().telemetry(), reading);
        QCOMPARE(s->pendingRequest(), std::optional(request));
        QVERIFY(s->needsAttention());
        const auto wait = s->waitID();
        const Date asked = *s->approvalAskedAt();

        const struct {
            const char* name;
            double after;
            std::uint64_t wait;
            Request request;
        } refused[] = {
            {"901 s later", 901, wait, request},
            {"an earlier wait", 10, wait - 1, request},
            {"another request", 10, wait, {"Bash", "rm -rf build"}},
            {"before the wait", -1, wait, request},
        };
        for (const auto& r : refused)
            QVERIFY2(!s->typing().answerApproval(Decision::approve, plus(asked, r.after), r.wait, r.request), r.name);

        QVERIFY(s->typing().answerApproval(Decision::approve, plus(asked, 900), wait, request));
        QVERIFY(!s->needsAttention());
        QVERIFY(!s->pendingRequest());
        QCOMPARE(cleared_, std::vector<orvane::Uuid>{s->id()});
        QVERIFY(!s->typing().answerApproval(Decision::approve, plus(asked, 1), wait, request));
        QTRY_COMPARE(typed(), QByteArray("x\r\r"));

        // A new wait, denied; then a working session answers nothing.
        s->applyStatus(SessionStatus::working);
        s->applyStatus(SessionStatus::waiting);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), reading);
        QVERIFY(s->typing().answerApproval(Decision::deny, clock_, s->waitID(), request));
        s->applyStatus(SessionStatus::working);
        QVERIFY(!s->typing().answerApproval(Decision::approve, clock_, s->waitID(), request));
        QTRY_COMPARE(typed(), QByteArray("x\r\r\x1B"));
        QCOMPARE(typedAfterFlush(*s), QByteArray("x\r\r\x1B"));
    }

    // The draft is erased, the prompt sent, the draft typed back 0.4 s
    // later; a box of two lines or none refuses with a beep and a notice.
    void sendPrompt_data() {
        QTest::addColumn<int>("screen");
        QTest::newRow("empty") << 0;
        QTest::newRow("hi") << 1;
        QTest::newRow("two lines") << 2;
        QTest::newRow("none") << 3;
    }
    void sendPrompt() {
        QFETCH(int, screen);
        const Screen& sc = *std::array{&kEmpty, &kHi, &kTwoLines, &kNone}[static_cast<std::size_t>(screen)];
        auto s = session(SessionKind::claude, sc);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, sc), 10000);
        const bool sent = s->typing().sendPrompt("fix it");
        if (screen == 0) {
            QVERIFY(sent);
            QTRY_COMPARE(typed(), QByteArray("fix it\r"));
            QVERIFY(delayed_.empty());
        } else if (screen == 1) {
            QVERIFY(sent);
            QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7F" "fix it\r"));
            QCOMPARE(pending(), std::vector<long long>{400});
            runNext();
            QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7F" "fix it\rhi"));
        } else {
            QVERIFY(!sent);
            QCOMPARE(beeps_, 1);
            QCOMPARE(s->typing().transientNotice(),
                     std::optional<std::string>("Send or clear what you typed before changing this setting."));
            QCOMPARE(pending(), std::vector<long long>{5000});
            runNext();
            QVERIFY(!s->typing().transientNotice());
            QCOMPARE(typedAfterFlush(*s), QByteArray());
        }
    }

    // A later notice replaces the earlier one and clears only itself.
    void noticeClearsOnlyItself() {
        auto s = session(SessionKind::claude, kNone);
        s->typing().showNotice("first");
        clock_ = plus(clock_, 3);
        s->typing().showNotice("second");
        QCOMPARE(pending(), (std::vector<long long>{5000, 8000}));
        runNext();
        QCOMPARE(s->typing().transientNotice(), std::optional<std::string>("second"));
        runNext();
        QVERIFY(!s->typing().transientNotice());
    }

    // "/model" with the digits 2 and 1 over the draft "hi", at the fixed
    // times; the digits go in once the picker shows its list.
    void slashCommandSchedule() {
        auto s = session(SessionKind::codex, kHi, /*picker=*/true);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QVERIFY(s->typing().typeSlashCommand("/model", {2, 1}));
        const Typed expected{{0, "\x05\x7F\x7F"}, {200, "/"}, {230, "m"}, {260, "o"}, {290, "d"}, {320, "e"},
                             {350, "l"}, {630, "\r"}, {1230, "2"}, {1630, "1"}, {2430, "hi"}};
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7F"));
        playExpecting(*s, expected, 1);
        QVERIFY(delayed_.empty());
    }

    // Without the picker's list on screen no digit is typed and no model is
    // recorded; the draft still comes back.
    void digitsNeedThePicker() {
        writeFile(home_ + "/.codex/models_cache.json", kCatalog);
        auto s = session(SessionKind::codex, kHi);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
        s->typing().setModel("m2");
        const Typed expected{{0, "\x05\x7F\x7F"}, {200, "/"}, {230, "m"}, {260, "o"}, {290, "d"}, {320, "e"},
                             {350, "l"}, {630, "\r"}, {1230, ""}, {1630, ""}, {2430, "hi"}};
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7F"));
        QByteArray sofar = typed();
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QCOMPARE(runNext(), std::optional<long long>(expected[i].first));
            sofar += QByteArray::fromStdString(expected[i].second);
            QTRY_COMPARE(typed(), sofar);
        }
        QCOMPARE(typedAfterFlush(*s), sofar);
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
    }

    // Codex: a reachable model is picked and recorded with its effort; an
    // unreachable one only opens the picker.
    void codexModelAndEffort() {
        writeFile(home_ + "/.codex/models_cache.json", kCatalog);
        auto s = session(SessionKind::codex, kEmpty, /*picker=*/true);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QCOMPARE(s->effortLevel(), std::optional<std::string>("medium"));
        QCOMPARE(s->typing().availableEfforts(), (std::vector<std::string>{"low", "medium", "high"}));

        s->typing().setEffort("high");
        const auto digits = *orvane::CodexPicker::digits("m1", "high", s->codexCatalog());
        Typed expected{{0, "/"}, {30, "m"}, {60, "o"}, {90, "d"}, {120, "e"}, {150, "l"}, {430, "\r"}};
        long long t = 1030;
        for (int d : digits) {
            expected.emplace_back(t, std::to_string(d));
            t += 400;
        }
        QTRY_COMPARE(typed(), QByteArray("/"));
        QCOMPARE(s->effortLevel(), std::optional<std::string>("medium"));  // not before the digits
        playExpecting(*s, expected, 1);
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
        QCOMPARE(s->effortLevel(), std::optional<std::string>("high"));

        // The screen still shows the picker, not an input box: refused.
        s->typing().setModel("m9");
        QCOMPARE(beeps_, 1);
        redraw(*s, kEmpty);
        QTRY_VERIFY(ready(*s, kEmpty));
        const QByteArray before = typed();
        s->typing().setModel("m9");
        while (runNext()) {
        }
        QTRY_COMPARE(typed(), before + "/model\r");
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
    }

    void claudeModelEffortAndMode() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QCOMPARE(s->typing().availableEfforts().size(), std::size_t(5));
        QCOMPARE(s->typing().availableEfforts().back(), std::string("max"));

        s->typing().setModel("claude-sonnet-4");
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-sonnet-4"));
        s->typing().setEffort("high");
        QCOMPARE(s->effortLevel(), std::optional<std::string>("high"));
        QTRY_COMPARE(typed(), QByteArray("/model claude-sonnet-4\r/effort high\r"));

        // plan -> default wraps around once; default -> plan is two steps.
        orvane::TranscriptReading plan;
        plan.permissionMode = "plan";
        s->transcript().applyTelemetry(*s->transcript().telemetry(), plan);
        s->typing().setPermissionMode("default");
        QCOMPARE(s->permissionMode(), std::optional<std::string>("default"));
        s->typing().setPermissionMode("plan");
        s->typing().setPermissionMode("bypassPermissions");  // not in the cycle
        QTRY_COMPARE(typed(), QByteArray("/model claude-sonnet-4\r/effort high\r\x1B[Z\x1B[Z\x1B[Z"));
        QVERIFY(s->permissionModeKnown());  // its own Shift+Tabs are not the user's
        QCOMPARE(beeps_, 0);

        // The user's Shift+Tab: with bypassPermissions in the cycle the
        // setter only beeps until the transcript tells the mode again.
        orvane::TranscriptReading bypass;
        bypass.permissionMode = "bypassPermissions";
        clock_ = plus(clock_, 11);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), bypass);
        QVERIFY(s->bypassInCycle());
        s->engine().sendText("\x1B[Z");
        QVERIFY(!s->permissionModeKnown());
        const QByteArray before = QByteArray("/model claude-sonnet-4\r/effort high\r\x1B[Z\x1B[Z\x1B[Z\x1B[Z");
        s->typing().setPermissionMode("plan");
        QCOMPARE(beeps_, 1);
        QTRY_COMPARE(typed(), before);
        s->transcript().applyTelemetry(*s->transcript().telemetry(), plan);
        QVERIFY(s->permissionModeKnown());
        s->typing().setPermissionMode("default");  // plan -> bypassPermissions -> default
        QTRY_COMPARE(typed(), before + "\x1B[Z\x1B[Z");

        // Two lines in the box: refused, nothing recorded.
        redraw(*s, kTwoLines);
        QTRY_VERIFY(ready(*s, kTwoLines));
        s->typing().setModel("claude-opus-4");
        s->typing().setEffort("low");
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-sonnet-4"));
        QCOMPARE(s->effortLevel(), std::optional<std::string>("high"));
        QCOMPARE(beeps_, 3);
    }

    void effortsOfOtherKinds() {
        auto codex = session(SessionKind::codex, kNone);  // no catalogue, no model
        auto gemini = session(SessionKind::gemini, kNone);
        QVERIFY(!codex->modelName());
        QCOMPARE(codex->typing().availableEfforts().size(), std::size_t(6));
        QCOMPARE(codex->typing().availableEfforts().back(), std::string("ultra"));
        codex->typing().setEffort("high");
        gemini->typing().setEffort("high");
        gemini->typing().setModel("gemini-2.5-pro");
        gemini->typing().setPermissionMode("plan");
        QVERIFY(delayed_.empty());
        QCOMPARE(beeps_, 0);
        QVERIFY(!codex->effortLevel() || *codex->effortLevel() != "high");
    }

    // The real timers: the draft comes back 0.4 s later.
    void realTimers() {
        auto s = session(SessionKind::claude, kHi, false, /*withHooks=*/false);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QVERIFY(s->typing().sendPrompt("go"));
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7Fgo\r"));
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QByteArray("\x05\x7F\x7Fgo\rhi"), 3000);
    }

    // A delayed keystroke ends with its session: due after it is gone, it
    // types nothing.
    void delayedKeystrokesEndWithTheSession() {
        auto s = session(SessionKind::claude, kHi);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QVERIFY(s->typing().sendPrompt("go"));
        QCOMPARE(typedAfterFlush(*s), QByteArray("\x05\x7F\x7Fgo\r"));
        QCOMPARE(pending().size(), std::size_t{1});
        s.reset();
        while (runNext()) {
        }
        QCOMPARE(typed(), QByteArray("\x05\x7F\x7Fgo\r"));
    }
};

ORVANE_APP_TEST(AgentTypingTest);

#include "agent_typing_test.moc"

