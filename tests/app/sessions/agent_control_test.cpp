#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>

#include "app/sessions/session_controller.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::ApprovalPolicy::Decision;
using orvane::ApprovalPolicy::Request;
using orvane::Date;
using orvane::QuotaWindow;
using orvane::RateLimitBlock;
using orvane::SessionController;
using orvane::SessionHooks;
using orvane::SessionInputs;
using orvane::SessionKind;
using orvane::SessionStatus;
using std::chrono::milliseconds;

namespace {

// An agent that draws the screen it is given in the lower half, where input
// boxes are looked for, and records every byte it receives, raw. With AGENT_PICKER it draws that screen once "/model" and
// Enter arrived, as Codex opens its picker.
const QByteArray kFakeAgent = R"SH(#!/bin/sh
stty raw -echo opost onlcr
printf '\033[12;1H'
cat "$AGENT_SCREEN"
if [ -n "$AGENT_PICKER" ]; then
  (
    cr=$(printf '\r')
    until grep -q "/model$cr" "$AGENT_LOG" 2>/dev/null; do sleep 0.02; done
    printf '\033[2J\033[H'
    cat "$AGENT_PICKER"
  ) &
fi
exec cat > "$AGENT_LOG"
)SH";

// The agent's input box as the screen shows it, and the draft it holds.
struct Screen {
    const char* name;
    QByteArray rows;
    std::optional<std::string> draft;
};
const Screen kEmpty{"empty",
                    "Claude Code\n"
                    "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE\n"
                    "\xE2\x94\x82 >                            \xE2\x94\x82\n"
                    "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                    std::string()};
const Screen kHi{"hi",
                 "Claude Code\n"
                 "\xE2\x94\x82 > hi                         \xE2\x94\x82\n"
                 "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                 std::string("hi")};
const Screen kTwoLines{"two lines",
                       "\xE2\x94\x82 > first line                 \xE2\x94\x82\n"
                       "\xE2\x94\x82   second line                \xE2\x94\x82\n"
                       "\xE2\x95\xB0\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAF\n",
                       std::string("first line\nsecond line")};
const Screen kNone{"none", "Thinking about the parser\n", std::nullopt};

const QByteArray kPicker =
    "  Select Model and Effort\n"
    "\xE2\x80\xBA 1. m1 (current)  Fast\n"
    "  2. m2  Thorough\n"
    "  3. high\n";

const char* kCatalog = R"({"models":[
  {"slug":"m1","visibility":"list","default_reasoning_level":"medium",
   "supported_reasoning_levels":[{"effort":"low"},{"effort":"medium"},{"effort":"high"}]},
  {"slug":"m2","visibility":"list","default_reasoning_level":"high",
   "supported_reasoning_levels":[{"effort":"low"},{"effort":"medium"},{"effort":"high"}]}]})";

const Date kStart = orvane::dateFromSeconds(1'750'000'000);

void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    if (executable) QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
}

Date plus(Date d, double seconds) { return d + std::chrono::duration<double>(seconds); }

// Keystrokes in the order the agent reads them, each with its time.
using Typed = std::vector<std::pair<long long, std::string>>;

}  // namespace

class AgentControlTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    QByteArray oldHome_;
    QString home_, bin_, project_, log_;
    Date clock_;

    // The delays the session asked for, run by hand against the clock.
    struct Delayed {
        long long due = 0;  // ms after kStart
        int order = 0;
        std::function<void()> body;
    };
    std::vector<Delayed> delayed_;
    int order_ = 0;
    int beeps_ = 0;
    bool autoResume_ = true;
    int quotaReads_ = 0;
    std::vector<QuotaWindow> windows_;
    std::vector<orvane::Uuid> cleared_;
    std::vector<std::string> resumed_;

    long long elapsedMs() const {
        return std::llround(std::chrono::duration<double, std::milli>(clock_ - kStart).count());
    }
    SessionHooks hooks() {
        SessionHooks h;
        h.runLater = [this](milliseconds delay, std::function<void()> body) {
            delayed_.push_back({elapsedMs() + delay.count(), order_++, std::move(body)});
        };
        h.beep = [this] { ++beeps_; };
        h.autoResumeEnabled = [this] { return autoResume_; };
        h.clearDelivered = [this](const orvane::Uuid& id) { cleared_.push_back(id); };
        h.notifyResumed = [this](const std::string& title) { resumed_.push_back(title); };
        h.quotaWindows = [this] {
            ++quotaReads_;
            return windows_;
        };
        return h;
    }
    // Runs the earliest delay, the clock moved on to it (never back);
    // returns when it was due.
    std::optional<long long> runNext() {
        if (delayed_.empty()) return std::nullopt;
        auto it = std::min_element(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        Delayed next = std::move(*it);
        delayed_.erase(it);
        if (next.due > elapsedMs()) clock_ = plus(kStart, next.due / 1000.0);
        next.body();
        return next.due;
    }
    // The delays still waiting, by their times.
    std::vector<long long> pending() const {
        std::vector<long long> out;
        for (const auto& d : delayed_) out.push_back(d.due);
        std::sort(out.begin(), out.end());
        return out;
    }

    QByteArray typed() const {
        QFile f(log_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A session of `kind` running the fake agent on `screen`.
    std::unique_ptr<SessionController> session(SessionKind kind, const Screen& screen, bool picker = false,
                                               bool withHooks = true) {
        const QString screenFile = root_.path() + "/screen.txt";
        writeFile(screenFile, screen.rows);
        writeFile(root_.path() + "/picker.txt", kPicker);
        SessionInputs in;
        in.now = [this] { return clock_; };
        in.loginEnvironment = std::vector<std::string>{
            "PATH=" + bin_.toStdString() + ":/usr/bin:/bin", "HOME=" + home_.toStdString(),
            "AGENT_SCREEN=" + screenFile.toStdString(), "AGENT_LOG=" + log_.toStdString(),
            "AGENT_PICKER=" + (picker ? (root_.path() + "/picker.txt").toStdString() : std::string())};
        in.loginShell = "/bin/sh";
        in.locale = "C.UTF-8";
        auto s = std::make_unique<SessionController>(orvane::Uuid::random(), project_.toStdString(), kind,
                                                     std::nullopt, "", std::move(in));
        if (withHooks) s->setHooks(hooks());
        s->start();
        return s;
    }
    // Until the agent has drawn its screen and listens.
    static bool ready(const SessionController& s, const Screen& screen) {
        if (screen.draft) return s.draftText() == screen.draft;
        return s.engine().rowText(11) == std::optional<std::string>("Thinking about the parser");
    }
    // Redraws the screen as the agent would.
    static void redraw(SessionController& s, const Screen& screen) {
        QByteArray bytes = screen.rows;
        s.engine().feed(QByteArray("\033[2J\033[12;1H").append(bytes.replace("\n", "\r\n")).toStdString());
    }
    // Plays the delays in time order, each checked against `expected` (the
    // time and what the agent receives); menu digits wait for the picker.
    void playExpecting(SessionController& s, const Typed& expected, std::size_t from) {
        QByteArray sofar = typed();
        for (std::size_t i = from; i < expected.size(); ++i) {
            if (expected[i].second.size() == 1 && std::isdigit(static_cast<unsigned char>(expected[i].second[0])))
                QTRY_VERIFY_WITH_TIMEOUT(s.engine().rowText(1).value_or("").find("1. ") != std::string::npos, 5000);
            const auto due = runNext();
            QCOMPARE(due, std::optional<long long>(expected[i].first));
            sofar += QByteArray::fromStdString(expected[i].second);
            QTRY_COMPARE(typed(), sofar);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        const QString root = QDir(root_.path()).canonicalPath();
        home_ = root + "/home";
        bin_ = root + "/bin";
        project_ = root + "/project";
        log_ = root + "/typed.bin";
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
        for (const char* name : {"claude", "codex", "gemini"})
            writeFile(bin_ + "/" + QString::fromUtf8(name), kFakeAgent, true);
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home_));
    }
    void cleanupTestCase() { qputenv("HOME", oldHome_); }
    void init() {
        clock_ = kStart;
        delayed_.clear();
        beeps_ = 0;
        autoResume_ = true;
        quotaReads_ = 0;
        windows_.clear();
        cleared_.clear();
        resumed_.clear();
        QFile::remove(log_);
        QDir(home_ + "/.codex").removeRecursively();
    }

    // A decision counts only for the wait and the request it was shown for,
    // once, within 900 s, while the session waits.
    void answerApproval() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        s->engine().sendText("x");  // the user typed: a wait then calls for attention
        QTRY_COMPARE(typed(), QByteArray("x"));
        const Request request{"Write", "a.txt"};

        // No request known yet: nothing to answer.
        s->applyStatus(SessionStatus::waiting);
        QVERIFY(!s->answerApproval(Decision::approve, clock_, s->waitID(), request));

        orvane::TranscriptReading reading;
        reading.phase = orvane::AgentPhase::awaitingApproval;
        reading.pendingToolName = "Write";
        reading.pendingToolTarget = "a.txt";
        s->applyTelemetry(*s->telemetry(), reading);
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
            QVERIFY2(!s->answerApproval(Decision::approve, plus(asked, r.after), r.wait, r.request), r.name);

        QVERIFY(s->answerApproval(Decision::approve, plus(asked, 900), wait, request));
        QVERIFY(!s->needsAttention());
        QVERIFY(!s->pendingRequest());
        QCOMPARE(cleared_, std::vector<orvane::Uuid>{s->id()});
        QVERIFY(!s->answerApproval(Decision::approve, plus(asked, 1), wait, request));
        QTRY_COMPARE(typed(), QByteArray("x\r"));

        // A new wait, denied; then a working session answers nothing.
        s->applyStatus(SessionStatus::working);
        s->applyStatus(SessionStatus::waiting);
        s->applyTelemetry(*s->telemetry(), reading);
        QVERIFY(s->answerApproval(Decision::deny, clock_, s->waitID(), request));
        s->applyStatus(SessionStatus::working);
        QVERIFY(!s->answerApproval(Decision::approve, clock_, s->waitID(), request));
        QTRY_COMPARE(typed(), QByteArray("x\r\x1B"));
        QTest::qWait(100);
        QCOMPARE(typed(), QByteArray("x\r\x1B"));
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
        const bool sent = s->sendPrompt("fix it");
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
            QCOMPARE(s->transientNotice(),
                     std::optional<std::string>("Send or clear what you typed before changing this setting."));
            QCOMPARE(pending(), std::vector<long long>{5000});
            runNext();
            QVERIFY(!s->transientNotice());
            QTest::qWait(100);
            QCOMPARE(typed(), QByteArray());
        }
    }

    // A later notice replaces the earlier one and clears only itself.
    void noticeClearsOnlyItself() {
        auto s = session(SessionKind::claude, kNone);
        s->showNotice("first");
        clock_ = plus(clock_, 3);
        s->showNotice("second");
        QCOMPARE(pending(), (std::vector<long long>{5000, 8000}));
        runNext();
        QCOMPARE(s->transientNotice(), std::optional<std::string>("second"));
        runNext();
        QVERIFY(!s->transientNotice());
    }

    // "/model" with the digits 2 and 1 over the draft "hi", at the fixed
    // times; the digits go in once the picker shows its list.
    void slashCommandSchedule() {
        auto s = session(SessionKind::codex, kHi, /*picker=*/true);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QVERIFY(s->typeSlashCommand("/model", {2, 1}));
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
        s->setModel("m2");
        const Typed expected{{0, "\x05\x7F\x7F"}, {200, "/"}, {230, "m"}, {260, "o"}, {290, "d"}, {320, "e"},
                             {350, "l"}, {630, "\r"}, {1230, ""}, {1630, ""}, {2430, "hi"}};
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7F"));
        QByteArray sofar = typed();
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QCOMPARE(runNext(), std::optional<long long>(expected[i].first));
            sofar += QByteArray::fromStdString(expected[i].second);
            QTRY_COMPARE(typed(), sofar);
        }
        QTest::qWait(100);
        QCOMPARE(typed(), sofar);
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
    }

    // Codex: a reachable model is picked and recorded with its effort; an
    // unreachable one only opens the picker.
    void codexModelAndEffort() {
        writeFile(home_ + "/.codex/models_cache.json", kCatalog);
        auto s = session(SessionKind::codex, kEmpty, /*picker=*/true);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QCOMPARE(s->effortLevel(), std::optional<std::string>("medium"));
        QCOMPARE(s->availableEfforts(), (std::vector<std::string>{"low", "medium", "high"}));

        s->setEffort("high");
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
        s->setModel("m9");
        QCOMPARE(beeps_, 1);
        redraw(*s, kEmpty);
        QTRY_VERIFY(ready(*s, kEmpty));
        const QByteArray before = typed();
        s->setModel("m9");
        while (runNext()) {
        }
        QTRY_COMPARE(typed(), before + "/model\r");
        QCOMPARE(s->modelName(), std::optional<std::string>("m1"));
    }

    void claudeModelEffortAndMode() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QCOMPARE(s->availableEfforts().size(), std::size_t(5));
        QCOMPARE(s->availableEfforts().back(), std::string("max"));

        s->setModel("claude-sonnet-4");
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-sonnet-4"));
        s->setEffort("high");
        QCOMPARE(s->effortLevel(), std::optional<std::string>("high"));
        QTRY_COMPARE(typed(), QByteArray("/model claude-sonnet-4\r/effort high\r"));

        // plan -> default wraps around once; default -> plan is two steps.
        orvane::TranscriptReading plan;
        plan.permissionMode = "plan";
        s->applyTelemetry(*s->telemetry(), plan);
        s->setPermissionMode("default");
        QCOMPARE(s->permissionMode(), std::optional<std::string>("default"));
        s->setPermissionMode("plan");
        s->setPermissionMode("bypassPermissions");  // not in the cycle
        QTRY_COMPARE(typed(), QByteArray("/model claude-sonnet-4\r/effort high\r\x1B[Z\x1B[Z\x1B[Z"));
        QVERIFY(s->permissionModeKnown());  // its own Shift+Tabs are not the user's
        QCOMPARE(beeps_, 0);

        // The user's Shift+Tab: with bypassPermissions in the cycle the
        // setter only beeps until the transcript tells the mode again.
        orvane::TranscriptReading bypass;
        bypass.permissionMode = "bypassPermissions";
        clock_ = plus(clock_, 11);
        s->applyTelemetry(*s->telemetry(), bypass);
        QVERIFY(s->bypassInCycle());
        s->engine().sendText("\x1B[Z");
        QVERIFY(!s->permissionModeKnown());
        const QByteArray before = QByteArray("/model claude-sonnet-4\r/effort high\r\x1B[Z\x1B[Z\x1B[Z\x1B[Z");
        s->setPermissionMode("plan");
        QCOMPARE(beeps_, 1);
        QTRY_COMPARE(typed(), before);
        s->applyTelemetry(*s->telemetry(), plan);
        QVERIFY(s->permissionModeKnown());
        s->setPermissionMode("default");  // plan -> bypassPermissions -> default
        QTRY_COMPARE(typed(), before + "\x1B[Z\x1B[Z");

        // Two lines in the box: refused, nothing recorded.
        redraw(*s, kTwoLines);
        QTRY_VERIFY(ready(*s, kTwoLines));
        s->setModel("claude-opus-4");
        s->setEffort("low");
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-sonnet-4"));
        QCOMPARE(s->effortLevel(), std::optional<std::string>("high"));
        QCOMPARE(beeps_, 3);
    }

    void effortsOfOtherKinds() {
        auto codex = session(SessionKind::codex, kNone);  // no catalogue, no model
        auto gemini = session(SessionKind::gemini, kNone);
        QVERIFY(!codex->modelName());
        QCOMPARE(codex->availableEfforts().size(), std::size_t(6));
        QCOMPARE(codex->availableEfforts().back(), std::string("ultra"));
        codex->setEffort("high");
        gemini->setEffort("high");
        gemini->setModel("gemini-2.5-pro");
        gemini->setPermissionMode("plan");
        QVERIFY(delayed_.empty());
        QCOMPARE(beeps_, 0);
        QVERIFY(!codex->effortLevel() || *codex->effortLevel() != "high");
    }

    // The real timers: the draft comes back 0.4 s later, and a delayed
    // keystroke ends with its session.
    void realTimers() {
        auto s = session(SessionKind::claude, kHi, false, /*withHooks=*/false);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        QVERIFY(s->sendPrompt("go"));
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7Fgo\r"));
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QByteArray("\x05\x7F\x7Fgo\rhi"), 3000);

        QVERIFY(s->sendPrompt("again"));  // the box still holds "hi"
        QTRY_COMPARE(typed(), QByteArray("\x05\x7F\x7Fgo\rhi\x05\x7F\x7F" "again\r"));
        s.reset();
        QTest::qWait(600);
        QCOMPARE(typed(), QByteArray("\x05\x7F\x7Fgo\rhi\x05\x7F\x7F" "again\r"));
    }
};

ORVANE_APP_TEST(AgentControlTest);

#include "agent_control_test.moc"
