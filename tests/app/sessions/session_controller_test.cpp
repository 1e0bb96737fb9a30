#include "app/sessions/session_controller.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "app/platform/installed_locale.hpp"
#include "app/sessions/login_env.hpp"
#include "core/sessions/session_launch.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::SessionController;
using orvane::SessionKind;
using orvane::SessionStatus;

namespace {

using Lines = QList<QByteArray>;

// Stands in for an agent's command-line tool: records what it was started
// with, draws a little of a full-screen interface, rings the bell, announces
// a development server and exits with its first argument.
const QByteArray kFakeAgent = R"(#!/bin/sh
name=$(basename "$0")
env > "$PWD/$name.env"
printf '%s\n' "$@" > "$PWD/$name.args"
printf '\033[?1049h\033[2J\033[H\033]0;%s at work\007' "$name"
printf '\342\225\255\342\224\200\342\224\200\342\225\256\r\n\342\224\202 > \342\224\202\r\n\342\225\260\342\224\200\342\224\200\342\225\257\r\n'
printf '\007'
printf '  Local:   http://localhost:5173/\r\n'
sleep 0.2
exit "${1:-0}"
)";

void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    if (executable) QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
}

Lines readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().split('\n');
}

bool hasLine(const Lines& lines, const QByteArray& line) { return lines.contains(line); }
bool hasKey(const Lines& lines, const QByteArray& key) {
    return std::ranges::any_of(lines, [&](const QByteArray& l) { return l.startsWith(key + "="); });
}

QByteArray langLine() {
    return "LANG=" + QByteArray(orvane::localeInstalled("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8");
}

}  // namespace

Q_DECLARE_METATYPE(orvane::SessionKind)

#define WAIT_FOR_END(session) QTRY_VERIFY_WITH_TIMEOUT((session).hasExited(), 20000)

class SessionControllerTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    QByteArray oldHome_;
    QString home_, bin_, project_;

    void captureWithFakeAgents() {
        orvane::LoginEnv::setCaptured(std::vector<std::string>{
            "PATH=" + bin_.toStdString() + ":/usr/bin:/bin", "TERM=dumb", "LANG=fr_FR.UTF-8", "ORVANE_CAPTURED=yes",
            "CLAUDECODE=1", "CLAUDE_CODE_ENTRYPOINT=cli", "CLAUDE_CODE_SSE_PORT=4242",
            "CLAUDE_CODE_SESSION_ID=abc", "CLAUDE_CODE_USE_BEDROCK=1"});
    }

    QString file(const char* name) const { return QDir(project_).filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        bin_ = root_.filePath(QStringLiteral("bin"));
        project_ = root_.filePath(QStringLiteral("my project"));
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home_));
        for (const char* name : {"claude", "codex", "gemini"}) {
            writeFile(QDir(bin_).filePath(QString::fromUtf8(name)), kFakeAgent, true);
        }
        // What the login shell reads when no capture is there.
        const QByteArray profile = "export PATH=\"" + QFile::encodeName(bin_) + ":$PATH\"\nexport ORVANE_PROFILE=read\n";
        for (const char* name : {".bash_profile", ".zprofile", ".profile"}) {
            writeFile(QDir(home_).filePath(QString::fromUtf8(name)), profile);
        }
    }

    void cleanupTestCase() {
        orvane::LoginEnv::setCaptured(std::nullopt);
        qputenv("HOME", oldHome_);
    }

    void init() { orvane::LoginEnv::setCaptured(std::nullopt); }

    // Exit 0 gives done and any other code failed with it, each calling for
    // the user; the first local port is kept.
    void agentsEndWithTheirStatus_data() {
        QTest::addColumn<SessionKind>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::newRow("claude done") << SessionKind::claude << QString() << 0;
        QTest::newRow("codex failed") << SessionKind::codex << QStringLiteral("codex 3") << 3;
        QTest::newRow("gemini failed") << SessionKind::gemini << QStringLiteral("gemini 42") << 42;
    }
    void agentsEndWithTheirStatus() {
        QFETCH(SessionKind, kind);
        QFETCH(QString, command);
        QFETCH(int, code);
        captureWithFakeAgents();
        std::optional<std::string> cmd;
        if (!command.isEmpty()) cmd = command.toStdString();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), kind, cmd, "");
        QCOMPARE(s.status(), SessionStatus::ready);
        QVERIFY(s.hasStatusTimer() && s.hasTelemetryTimer());
        QSignalSpy attention(&s, &SessionController::attentionNeeded);
        QSignalSpy changed(&s, &SessionController::changed);

        WAIT_FOR_END(s);
        QCOMPARE(s.status(), code == 0 ? SessionStatus::done : SessionStatus::failed(code));
        QVERIFY(s.needsAttention());
        QCOMPARE(attention.count(), 1);
        QCOMPARE(attention.at(0).at(0).value<SessionController*>(), &s);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(s.detectedPort(), std::optional<int>(5173));
        QVERIFY(!s.hasStatusTimer());
        QVERIFY(s.hasTelemetryTimer());  // it checks the end itself

        s.acknowledgeAttention();
        QVERIFY(!s.needsAttention());
    }

    // Claude loses the variables of an agent it might run inside and gets its
    // own; every kind keeps the terminal's variables over the captured ones.
    void environmentEachKindReceives_data() {
        QTest::addColumn<SessionKind>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("claude") << SessionKind::claude << QByteArray("claude");
        QTest::newRow("codex") << SessionKind::codex << QByteArray("codex");
        QTest::newRow("gemini") << SessionKind::gemini << QByteArray("gemini");
    }
    void environmentEachKindReceives() {
        QFETCH(SessionKind, kind);
        QFETCH(QByteArray, name);
        captureWithFakeAgents();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), kind, std::nullopt, "");
        WAIT_FOR_END(s);
        const Lines env = readLines(file(name + ".env"));
        QVERIFY(!env.isEmpty());
        QVERIFY(hasLine(env, "TERM=xterm-256color"));
        QVERIFY(hasLine(env, "COLORTERM=truecolor"));
        QVERIFY(hasLine(env, langLine()));
        QVERIFY(hasLine(env, "ORVANE_CAPTURED=yes"));
        QVERIFY(hasLine(env, "PWD=" + QFile::encodeName(project_)));
        QVERIFY(!hasKey(env, "ORVANE_PROFILE"));  // no login shell once captured
        for (auto key : {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CODE_SSE_PORT", "CLAUDE_CODE_SESSION_ID"}) {
            QVERIFY2(!hasKey(env, key), key);
        }
        QVERIFY(hasLine(env, "CLAUDE_CODE_USE_BEDROCK=1"));
        QCOMPARE(hasLine(env, "CLAUDE_CODE_HIDE_SETTINGS_HINT=1"), kind == SessionKind::claude);
    }

    // Before the capture, the command runs through a login shell, which reads
    // the user's start-up files.
    void withoutCaptureTheLoginShellFindsTheAgent() {
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::codex, "codex 5", "");
        WAIT_FOR_END(s);
        QCOMPARE(s.status(), SessionStatus::failed(5));
        const Lines env = readLines(file("codex.env"));
        QVERIFY(hasLine(env, "ORVANE_PROFILE=read"));
        QVERIFY(!hasKey(env, "ORVANE_CAPTURED"));
        QVERIFY(hasLine(env, "TERM=xterm-256color"));
    }

    // A user status line is switched off for the agent; a wrapper command is
    // left alone.
    void claudeStatusLineOverride() {
        captureWithFakeAgents();
        writeFile(QDir(home_).filePath(QStringLiteral(".claude/settings.json")),
                  R"({"statusLine":{"type":"command","command":"~/line.sh"}})");
        {
            SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::claude, "claude 0", "");
            WAIT_FOR_END(s);
            QCOMPARE(readLines(file("claude.args")),
                     (Lines{"0", "--settings", R"({"statusLine":{"type":"command","command":":"}})", ""}));
        }
        {
            SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::claude,
                                "env claude 0", "");
            WAIT_FOR_END(s);
            QCOMPARE(readLines(file("claude.args")), (Lines{"0", ""}));
        }
        QFile::remove(QDir(home_).filePath(QStringLiteral(".claude/settings.json")));
    }

    // A plain shell is a login shell with the session's own variables, and
    // never looks for ports; a service does.
    void shellAndService() {
        captureWithFakeAgents();
        SessionController shell(orvane::Uuid::random(), project_.toStdString(), SessionKind::shell,
                                "echo ignored", "");
        QCOMPARE(shell.status(), SessionStatus::working);
        QVERIFY(!shell.hasStatusTimer());
        shell.terminalView().engine().sendText("env > shell.env; echo localhost:3000; exit 4\r");
        WAIT_FOR_END(shell);
        QCOMPARE(shell.status(), SessionStatus::failed(4));
        QCOMPARE(shell.detectedPort(), std::nullopt);
        const Lines env = readLines(file("shell.env"));
        QVERIFY(hasLine(env, langLine()));
        QVERIFY(hasLine(env, "ORVANE_PROFILE=read"));
        QVERIFY(!hasKey(env, "ORVANE_CAPTURED"));

        SessionController service(orvane::Uuid::random(), project_.toStdString(), SessionKind::service,
                                  "printf 'ready on http://127.0.0.1:8080 and http://localhost:3000\\r\\n'; sleep 0.2",
                                  "");
        QCOMPARE(service.status(), SessionStatus::working);
        WAIT_FOR_END(service);
        QCOMPARE(service.status(), SessionStatus::done);
        QCOMPARE(service.detectedPort(), std::optional<int>(3000));
    }

    // A service without a command is an interactive login shell.
    void serviceWithoutCommandRunsTheLoginShell() {
        captureWithFakeAgents();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::service, std::nullopt, "");
        s.terminalView().engine().sendText("env > service.env; exit 0\r");
        WAIT_FOR_END(s);
        QCOMPARE(s.status(), SessionStatus::done);
        QVERIFY(hasLine(readLines(file("service.env")), "ORVANE_PROFILE=read"));
    }

    // Typing wakes an agent; its bell after that is a question for the user.
    void typingThenBellAsksForTheUser() {
        captureWithFakeAgents();
        writeFile(QDir(bin_).filePath(QStringLiteral("asker")),
                  "#!/bin/sh\nprintf 'Ready\\r\\n'\nread answer\nprintf 'Allow it?'\nsleep 0.2\nprintf '\\007'\n"
                  "read answer\nexit 0\n",
                  true);
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::claude, "asker", "");
        QSignalSpy attention(&s, &SessionController::attentionNeeded);
        QTRY_VERIFY(s.lastOutputAt() > s.startedAt());
        QCOMPARE(s.status(), SessionStatus::ready);
        s.terminalView().engine().sendKey(orvane::terminal::Key::Up, orvane::terminal::kNoModifiers);  // not typing
        QTest::qWait(50);
        QVERIFY(!s.userHasInteracted());
        s.terminalView().engine().sendText("go\r");
        QVERIFY(s.userHasInteracted());
        QCOMPARE(s.status(), SessionStatus::working);
        QTRY_COMPARE(s.status(), SessionStatus::waiting);
        QCOMPARE(attention.count(), 1);
        QVERIFY(s.needsAttention());
        s.terminalView().engine().sendText("y\r");
        WAIT_FOR_END(s);
        QCOMPARE(s.status(), SessionStatus::done);
        QCOMPARE(attention.count(), 2);
    }

    // Usage limits are read for agents, model switches for Claude alone; the
    // same message again changes nothing.
    void limitAndModelByKind_data() {
        QTest::addColumn<SessionKind>("kind");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("model");
        QTest::addColumn<int>("changes");  // the end is one
        QTest::newRow("claude") << SessionKind::claude << true << true << 3;
        QTest::newRow("codex") << SessionKind::codex << true << false << 2;
        QTest::newRow("service") << SessionKind::service << false << false << 1;
    }
    void limitAndModelByKind() {
        QFETCH(SessionKind, kind);
        QFETCH(bool, limit);
        QFETCH(bool, model);
        QFETCH(int, changes);
        captureWithFakeAgents();
        const std::string say = "printf '\\342\\216\\277 Set model to Opus 4.1\\r\\n"
                                "You\\047ve hit your usage limit \\302\\267 resets 3pm\\r\\n'; sleep 0.2; ";
        SessionController s(orvane::Uuid::random(), project_.toStdString(), kind, say + say + "exit 0", "");
        QSignalSpy changed(&s, &SessionController::changed);
        WAIT_FOR_END(s);
        QCOMPARE(s.rateLimitBlock().has_value(), limit);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(s.modelName(), model ? std::optional<std::string>("claude-opus-4.1") : std::nullopt);
    }

    // Closing stops the timers and ends the process, which then ends as any
    // other: here by the hang-up.
    void terminateStopsTimersAndProcess() {
        captureWithFakeAgents();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::claude, "exec sleep 30", "");
        QVERIFY(s.hasStatusTimer());
        s.terminate();
        QVERIFY(!s.hasStatusTimer() && !s.hasTelemetryTimer());
        WAIT_FOR_END(s);
        // The hang-up, or the kill after its grace when it came before the
        // child had its own process group.
        const auto code = s.status().exitCode();
        QVERIFY2(code == 128 + SIGHUP || code == 128 + SIGKILL, QByteArray::number(code.value_or(-1)).constData());
        s.terminate();  // after the end: nothing more to stop
        QVERIFY(s.hasExited());
    }

    void titles() {
        captureWithFakeAgents();
        SessionController gemini(orvane::Uuid::random(), project_.toStdString(), SessionKind::gemini,
                                 "printf '\\033]0;Gemini - fixing tests\\007'; sleep 0.2", "");
        QCOMPARE(gemini.displayTitle(), std::string("Gemini"));
        QTRY_COMPARE(gemini.autoTitle(), std::string("Gemini - fixing tests"));
        QCOMPARE(gemini.displayTitle(), std::string("Gemini - fixing tests"));

        SessionController named(orvane::Uuid::random(), project_.toStdString(), SessionKind::gemini,
                                "printf '\\033]0;other\\007'; sleep 0.2", "Mine");
        QTRY_COMPARE(named.autoTitle(), std::string("other"));
        QCOMPARE(named.displayTitle(), std::string("Mine"));

        // A shell's folder title follows the folder; a title the program set stays.
        const QByteArray url = "file://host" + QUrl::toPercentEncoding(home_ + QStringLiteral("/src dir"), "/");
        SessionController shell(orvane::Uuid::random(), project_.toStdString(), SessionKind::shell, std::nullopt, "");
        shell.terminalView().engine().sendText("printf '\\033]7;%s\\007' '" + url.toStdString() + "'\r");
        QTRY_COMPARE(shell.autoTitle(), std::string("~/src dir"));
        shell.terminalView().engine().sendText("printf '\\033]0;vim\\007\\033]7;file://host/tmp\\007'\r");
        QTRY_COMPARE(shell.autoTitle(), std::string("vim"));
        QTest::qWait(200);
        QCOMPARE(shell.autoTitle(), std::string("vim"));
        shell.terminate();
        WAIT_FOR_END(shell);
    }

    void fontAndTint() {
        captureWithFakeAgents();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::service, "exec sleep 30", "");
        QCOMPARE(s.fontSize(), 11.0);
        s.adjustFontSize(100);
        QCOMPARE(s.fontSize(), 28.0);
        QCOMPARE(s.terminalView().terminalFont().pointSizeF(), 28.0);
        s.adjustFontSize(-100);
        QCOMPARE(s.fontSize(), 9.0);
        QSignalSpy changed(&s, &SessionController::changed);
        s.setTintIndex(2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(std::abs(s.terminalView().colors().background.alphaF() - 0.38f) < 0.001f);
        s.setTintIndex(std::nullopt);
        QVERIFY(std::abs(s.terminalView().colors().background.alphaF() - 0.28f) < 0.001f);
        s.terminate();
        WAIT_FOR_END(s);
    }

    // The last registered container in a window shows the view; one
    // reconciliation per turn of the event loop.
    void hosting() {
        captureWithFakeAgents();
        SessionController s(orvane::Uuid::random(), project_.toStdString(), SessionKind::service, "exec sleep 30", "");
        QWidget window;
        auto* a = new QWidget(&window);
        auto* b = new QWidget(&window);
        QSignalSpy attached(&s, &SessionController::hostAttached);
        for (int i = 0; i < 10; ++i) s.registerHost(a);
        s.registerHost(b);
        QTRY_COMPARE(attached.count(), 1);
        QCOMPARE(s.hostView(), static_cast<QWidget*>(b));
        QCOMPARE(s.terminalView().parentWidget(), static_cast<QWidget*>(b));

        s.unregisterHost(b);
        QTRY_COMPARE(attached.count(), 2);
        QCOMPARE(s.terminalView().parentWidget(), static_cast<QWidget*>(a));

        // A container out of its window no longer counts.
        QWidget loose;
        s.registerHost(&loose);
        a->setParent(nullptr);
        QTRY_VERIFY(s.hostView() == nullptr);
        QVERIFY(s.terminalView().parentWidget() == nullptr);
        QCOMPARE(attached.count(), 2);

        // A destroyed container lets go of the view without destroying it.
        a->setParent(&window);
        s.registerHost(a);
        QTRY_COMPARE(s.hostView(), static_cast<QWidget*>(a));
        delete a;
        QVERIFY(s.terminalView().parentWidget() == nullptr);
        s.scheduleHostReconcile();
        QTRY_VERIFY(s.hostView() == nullptr);
        QVERIFY(s.terminalView().engine().isRunning());
        s.terminate();
        WAIT_FOR_END(s);
    }
};

ORVANE_APP_TEST(SessionControllerTest);
#include "session_controller_test.moc"
