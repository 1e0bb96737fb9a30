#include "app/sessions/session_controller.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/login_env.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/sessions/session_launch.hpp"
#include "core/sessions/status_rules.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;

using orvane::Date;
using orvane::SessionController;
using orvane::SessionInputs;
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
[ "$1" = --session-id ] && shift 2
exit "${1:-0}"
)";

Lines readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().split('\n');
}

bool hasLine(const Lines& lines, const QByteArray& line) { return lines.contains(line); }
bool hasKey(const Lines& lines, const QByteArray& key) {
    return std::ranges::any_of(lines, [&](const QByteArray& l) { return l.startsWith(key + "="); });
}

const QByteArray kLangLine = "LANG=C.UTF-8";

}  // namespace

Q_DECLARE_METATYPE(orvane::SessionKind)

#define WAIT_FOR_END(session) QTRY_VERIFY_WITH_TIMEOUT((session).hasExited(), 20000)

class SessionControllerTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    QString home_, bin_, project_;

    // A captured login environment that finds the fake agents, unless
    // `captured` is false (the capture still runs).
    SessionInputs inputs(bool captured = true) const {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.now = [] { return orvane::now(); };
        if (captured) {
            in.loginEnvironment = std::vector<std::string>{
                "PATH=" + bin_.toStdString() + ":/usr/bin:/bin", "TERM=dumb", "LANG=fr_FR.UTF-8",
                "ORVANE_CAPTURED=yes", "CLAUDECODE=1", "CLAUDE_CODE_ENTRYPOINT=cli", "CLAUDE_CODE_SSE_PORT=4242",
                "CLAUDE_CODE_SESSION_ID=abc", "CLAUDE_CODE_USE_BEDROCK=1"};
        }
        in.environment = {"SSH_AUTH_SOCK=/run/user/agent.sock", "PATH=/usr/bin:/bin", "LANG=ja_JP.UTF-8"};
        in.loginShell = "/bin/bash";
        in.locale = "C.UTF-8";
        in.homeFolder = home_.toStdString();
        return in;
    }
    std::string project() const { return project_.toStdString(); }

    QString file(const char* name) const { return QDir(project_).filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        bin_ = root_.filePath(QStringLiteral("bin"));
        project_ = root_.filePath(QStringLiteral("my project"));
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
        for (const char* name : {"claude", "codex", "gemini"}) {
            writeFile(QDir(bin_).filePath(QString::fromUtf8(name)), kFakeAgent, true);
        }
        // What the login shell reads when no capture is there.
        const QByteArray profile = "export PATH=\"" + QFile::encodeName(bin_) + ":$PATH\"\nexport ORVANE_PROFILE=read\n";
        for (const char* name : {".bash_profile", ".zprofile", ".profile"}) {
            writeFile(QDir(home_).filePath(QString::fromUtf8(name)), profile);
        }
    }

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
        std::optional<std::string> cmd;
        if (!command.isEmpty()) cmd = command.toStdString();
        SessionController s(orvane::Uuid::random(), project(), kind, cmd, "", inputs());
        QSignalSpy attention(&s, &SessionController::attentionNeeded);
        QSignalSpy changed(&s, &SessionController::changed);
        // Nothing runs before start(), and a second start() runs nothing more.
        QVERIFY(!s.engine().processId());
        s.start();
        const auto pid = s.engine().processId();
        QVERIFY(pid);
        s.start();
        QCOMPARE(s.engine().processId(), pid);
        QCOMPARE(s.status(), SessionStatus::ready);

        WAIT_FOR_END(s);
        QCOMPARE(s.status(), code == 0 ? SessionStatus::done : SessionStatus::failed(code));
        QVERIFY(s.needsAttention());
        QCOMPARE(attention.count(), 1);
        QCOMPARE(attention.at(0).at(0).value<SessionController*>(), &s);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(s.detectedPort(), std::optional<int>(5173));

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
        SessionController s(orvane::Uuid::random(), project(), kind, std::nullopt, "", inputs());
        s.start();
        WAIT_FOR_END(s);
        const Lines env = readLines(file(name + ".env"));
        QVERIFY(!env.isEmpty());
        QVERIFY(hasLine(env, "TERM=xterm-256color"));
        QVERIFY(hasLine(env, "COLORTERM=truecolor"));
        QVERIFY(hasLine(env, kLangLine));
        QVERIFY(hasLine(env, "ORVANE_CAPTURED=yes"));
        QVERIFY(hasLine(env, "PWD=" + QFile::encodeName(project_)));
        QVERIFY(!hasKey(env, "ORVANE_PROFILE"));  // no login shell once captured
        for (auto key : {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CODE_SSE_PORT", "CLAUDE_CODE_SESSION_ID"}) {
            QVERIFY2(!hasKey(env, key), key);
        }
        QVERIFY(hasLine(env, "CLAUDE_CODE_USE_BEDROCK=1"));
        QCOMPARE(hasLine(env, "CLAUDE_CODE_HIDE_SETTINGS_HINT=1"), kind == SessionKind::claude);
        QVERIFY(hasLine(env, "SSH_AUTH_SOCK=/run/user/agent.sock"));  // inherited, under the capture
        QVERIFY(hasLine(env, "PATH=" + QFile::encodeName(bin_) + ":/usr/bin:/bin"));
    }

    // Before the capture, the command runs through a login shell, which reads
    // the user's start-up files.
    void withoutCaptureTheLoginShellFindsTheAgent() {
        SessionController s(orvane::Uuid::random(), project(), SessionKind::codex, "codex 5", "", inputs(false));
        s.start();
        WAIT_FOR_END(s);
        QCOMPARE(s.status(), SessionStatus::failed(5));
        const Lines env = readLines(file("codex.env"));
        QVERIFY(hasLine(env, "ORVANE_PROFILE=read"));
        QVERIFY(!hasKey(env, "ORVANE_CAPTURED"));
        QVERIFY(hasLine(env, "TERM=xterm-256color"));
        QVERIFY(hasLine(env, "SSH_AUTH_SOCK=/run/user/agent.sock"));
    }

    // A user status line is switched off for the agent; a wrapper command is
    // left alone.
    void claudeStatusLineOverride() {
        SessionInputs withStatusLine = inputs();
        withStatusLine.hasStatusLine = true;
        {
            SessionController s(orvane::Uuid::random(), project(), SessionKind::claude, "claude 0", "", withStatusLine);
            s.start();
            WAIT_FOR_END(s);
            // Started on the conversation id the session chose.
            QVERIFY(s.conversationID());
            QCOMPARE(readLines(file("claude.args")),
                     (Lines{"--session-id", QByteArray::fromStdString(*s.conversationID()), "0", "--settings",
                            R"({"statusLine":{"type":"command","command":":"}})", ""}));
        }
        {
            SessionController s(orvane::Uuid::random(), project(), SessionKind::claude, "env claude 0", "",
                                withStatusLine);
            s.start();
            WAIT_FOR_END(s);
            QCOMPARE(readLines(file("claude.args")), (Lines{"0", ""}));
        }
    }

    // The inputs the program hands a session: the home, zone, clock and
    // environment of its one environment value, the user's settings under
    // that home and the capture so far.
    void currentInputsTakeTheEnvironment() {
        orvane::AppEnvironment environment;
        environment.home = home_.toStdString();
        environment.zone = *orvane::TimeZone::fromIdentifier("Pacific/Chatham");
        environment.now = [] { return orvane::dateFromSeconds(1'750'000'000); };
        environment.processEnvironment = {"PATH=/usr/bin:/bin", "ORVANE_DESKTOP=kept", "XDG_ACTIVATION_TOKEN=t",
                                          "QT_QPA_PLATFORM=offscreen"};
        const QString settings = QDir(home_).filePath(QStringLiteral(".claude/settings.json"));
        QVERIFY(!orvane::currentSessionInputs(environment).hasStatusLine);
        writeFile(settings, R"({"statusLine":{"type":"command","command":"~/line.sh"}})");
        orvane::LoginEnvironment login;
        login.setCaptured(std::vector<std::string>{"A=1"});
        const SessionInputs in = orvane::currentSessionInputs(environment, &login);
        QFile::remove(settings);
        QVERIFY(in.hasStatusLine);
        // A pipe in the file's place neither blocks nor counts.
        QVERIFY(::mkfifo(QFile::encodeName(settings).constData(), 0600) == 0);
        QVERIFY(!orvane::currentSessionInputs(environment).hasStatusLine);
        QFile::remove(settings);
        QCOMPARE(in.loginEnvironment, std::optional<std::vector<std::string>>(std::vector<std::string>{"A=1"}));
        QCOMPARE(in.homeFolder, home_.toStdString());
        QCOMPARE(in.zone.identifier(), std::string("Pacific/Chatham"));
        QCOMPARE(in.now(), orvane::dateFromSeconds(1'750'000'000));
        QVERIFY(in.loginShell.starts_with('/'));
        QVERIFY(std::ranges::count(in.environment, std::string("ORVANE_DESKTOP=kept")) == 1);
        QVERIFY(std::ranges::none_of(in.environment, [](const std::string& e) {
            return e.starts_with("XDG_ACTIVATION_TOKEN=") || e.starts_with("QT_QPA_PLATFORM=");
        }));
    }

    // A plain shell is a login shell with the session's own variables, and
    // never looks for ports; a service does.
    void shellAndService() {
        SessionController shell(orvane::Uuid::random(), project(), SessionKind::shell, "echo ignored", "", inputs());
        shell.start();
        QCOMPARE(shell.status(), SessionStatus::working);
        shell.engine().sendText("env > shell.env; echo localhost:3000; exit 4\r");
        WAIT_FOR_END(shell);
        QCOMPARE(shell.status(), SessionStatus::failed(4));
        QCOMPARE(shell.detectedPort(), std::nullopt);
        const Lines env = readLines(file("shell.env"));
        QVERIFY(hasLine(env, kLangLine));
        QVERIFY(hasLine(env, "ORVANE_PROFILE=read"));
        QVERIFY(!hasKey(env, "ORVANE_CAPTURED"));
        QVERIFY(hasLine(env, "SSH_AUTH_SOCK=/run/user/agent.sock"));

        SessionController service(orvane::Uuid::random(), project(), SessionKind::service,
                                  "printf 'ready on http://127.0.0.1:8080 and http://localhost:3000\\r\\n'; read line",
                                  "", inputs());
        service.start();
        QCOMPARE(service.status(), SessionStatus::working);
        QTRY_COMPARE(service.detectedPort(), std::optional<int>(3000));
        service.engine().sendText("\r");
        WAIT_FOR_END(service);
        QCOMPARE(service.status(), SessionStatus::done);
        QCOMPARE(service.detectedPort(), std::optional<int>(3000));
    }

    // A service without a command is an interactive login shell.
    void serviceWithoutCommandRunsTheLoginShell() {
        SessionController s(orvane::Uuid::random(), project(), SessionKind::service, std::nullopt, "", inputs());
        s.start();
        s.engine().sendText("env > service.env; exit 0\r");
        WAIT_FOR_END(s);
        QCOMPARE(s.status(), SessionStatus::done);
        QVERIFY(hasLine(readLines(file("service.env")), "ORVANE_PROFILE=read"));
    }

    // Typing wakes an agent; its bell after that is a question for the user.
    void typingThenBellAsksForTheUser() {
        writeFile(QDir(bin_).filePath(QStringLiteral("asker")),
              "#!/bin/sh\nprintf 'Ready\\r\\n'\nread answer\nprintf 'Allow it?'\nsleep 0.2\nprintf '\\007'\n"
              "read answer\nexit 0\n",
              true);
        SessionController s(orvane::Uuid::random(), project(), SessionKind::claude, "asker", "", inputs());
        QSignalSpy attention(&s, &SessionController::attentionNeeded);
        QSignalSpy answered(&s, &SessionController::waitAnsweredInTerminal);
        s.start();
        QTRY_VERIFY(s.lastOutputAt() > s.startedAt());
        QCOMPARE(s.status(), SessionStatus::ready);
        s.engine().sendKey(orvane::terminal::Key::Up, orvane::terminal::kNoModifiers);  // not typing
        QCoreApplication::processEvents();
        QVERIFY(!s.userHasInteracted());
        s.engine().sendText("go\r");
        QVERIFY(s.userHasInteracted());
        QCOMPARE(s.status(), SessionStatus::working);
        QTRY_COMPARE(s.status(), SessionStatus::waiting);
        QCOMPARE(attention.count(), 1);
        QVERIFY(s.needsAttention());
        QCOMPARE(answered.count(), 0);
        s.engine().sendText("y\r");
        QCOMPARE(answered.count(), 1);  // the waiting notification can go
        QCOMPARE(answered.at(0).at(0).value<orvane::Uuid>(), s.id());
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
        // The service's shell holds its terminal (the pause is bash's own):
        // it is idle from its first line.
        QTest::newRow("service") << SessionKind::service << false << false << 2;
    }
    void limitAndModelByKind() {
        QFETCH(SessionKind, kind);
        QFETCH(bool, limit);
        QFETCH(bool, model);
        QFETCH(int, changes);
        const std::string say = "printf '\\342\\216\\277 Set model to Opus 4.1\\r\\n"
                            "You\\047ve hit your usage limit \\302\\267 resets 3pm\\r\\n'; read -r -t 0.2 _; ";
        SessionController s(orvane::Uuid::random(), project(), kind, say + say + "exit 0", "", inputs());
        QSignalSpy changed(&s, &SessionController::changed);
        s.start();
        WAIT_FOR_END(s);
        QCOMPARE(s.autoResume().rateLimitBlock().has_value(), limit);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(s.modelName(), model ? std::optional<std::string>("claude-opus-4.1") : std::nullopt);
    }

    // Closing ends the process, which then ends as any other: here by the
    // hang-up.
    void terminateEndsTheProcess() {
        SessionController s(orvane::Uuid::random(), project(), SessionKind::claude, "exec sleep 30", "", inputs());
        s.start();
        s.terminate();
        WAIT_FOR_END(s);
        // The hang-up, or the kill after its grace when it came before the
        // child had its own process group.
        const auto code = s.status().exitCode();
        QVERIFY2(code == 128 + SIGHUP || code == 128 + SIGKILL, QByteArray::number(code.value_or(-1)).constData());
        s.terminate();  // after the end: nothing more to stop
        QVERIFY(s.hasExited());
    }

    void titles() {
        SessionController gemini(orvane::Uuid::random(), project(), SessionKind::gemini,
                                 "printf '\\033]0;Gemini - fixing tests\\007'; read line", "", inputs());
        gemini.start();
        QCOMPARE(gemini.displayTitle(), std::string("Gemini"));
        QTRY_COMPARE(gemini.autoTitle(), std::string("Gemini - fixing tests"));
        QCOMPARE(gemini.displayTitle(), std::string("Gemini - fixing tests"));

        SessionController named(orvane::Uuid::random(), project(), SessionKind::gemini,
                                "printf '\\033]0;other\\007'; read line", "Mine", inputs());
        named.start();
        QTRY_COMPARE(named.autoTitle(), std::string("other"));
        QCOMPARE(named.displayTitle(), std::string("Mine"));

        // A shell's folder title follows the folder; a title the program set stays.
        const QByteArray url = "file://host" + QUrl::toPercentEncoding(home_ + QStringLiteral("/src dir"), "/");
        SessionController shell(orvane::Uuid::random(), project(), SessionKind::shell, std::nullopt, "", inputs());
        shell.start();
        shell.engine().sendText("printf '\\033]7;%s\\007' '" + url.toStdString() + "'\r");
        QTRY_COMPARE(shell.autoTitle(), std::string("~/src dir"));
        shell.engine().sendText("printf '\\033]0;vim\\007\\033]7;file://host/tmp\\007'\r");
        QTRY_COMPARE(shell.autoTitle(), std::string("vim"));
        // Everything before the marker has been read once the marker shows.
        shell.engine().sendText("echo MARK$((6*7))\r");
        auto marked = [&shell] {
            for (int row = 0; row < shell.engine().rows(); ++row) {
                if (shell.engine().rowText(row).value_or("").starts_with("MARK42")) return true;
            }
            return false;
        };
        QTRY_VERIFY(marked());
        QCOMPARE(shell.autoTitle(), std::string("vim"));
        shell.terminate();
        WAIT_FOR_END(shell);
    }

    // A pane shows the session through a view that borrows its engine and
    // takes the session's look; closing the pane leaves the session running.
    void aViewBorrowsTheSessionsEngine() {
        SessionController s(orvane::Uuid::random(), project(), SessionKind::service, "exec cat", "", inputs());
        QSignalSpy changed(&s, &SessionController::changed);
        s.start();
        QCOMPARE(s.fontSize(), 11.0);
        s.adjustFontSize(100);
        QCOMPARE(s.fontSize(), 28.0);
        s.adjustFontSize(-100);
        QCOMPARE(s.fontSize(), 9.0);
        s.setTintIndex(2);
        QCOMPARE(changed.count(), 3);

        auto view = std::make_unique<orvane::TerminalView>(&s.engine());
        orvane::styleTerminalView(*view, s.terminalFontFamily(), s.fontSize(), s.tintIndex());
        QCOMPARE(view->terminalFont().pointSizeF(), 9.0);
        QVERIFY(std::abs(view->colors().background.alphaF() - 0.38f) < 0.001f);
        orvane::styleTerminalView(*view, s.terminalFontFamily(), s.fontSize(), std::nullopt);
        QVERIFY(std::abs(view->colors().background.alphaF() - 0.28f) < 0.001f);
        view->show();
        s.engine().sendText("typed\r");
        QTRY_VERIFY_WITH_TIMEOUT(s.engine().rowText(0).value_or("") == "typed", 10000);
        view.reset();
        QVERIFY(s.engine().isRunning());
        QVERIFY(!s.hasExited());
        s.terminate();
        WAIT_FOR_END(s);
    }

    // A read may cut a character at either end of a chunk: the rest is still
    // searched. A chunk with an invalid byte inside is not.
    void aPortIsReadFromChunksCutMidCharacter() {
        SessionController s(orvane::Uuid::random(), project(), SessionKind::service, "exec sleep 30", "", inputs());
        s.engine().feed("\342\224\202 \377 localhost:3000\r\n");
        QCOMPARE(s.detectedPort(), std::nullopt);
        s.engine().feed("\202 localhost:4000 \342\224");
        QCOMPARE(s.detectedPort(), std::optional<int>(4000));
        s.engine().feed("localhost:5000\r\n");
        QCOMPARE(s.detectedPort(), std::optional<int>(4000));
    }

    // Every time the session keeps comes from the clock it was given: here
    // output wakes a resting session only within the window after a key.
    void theClockIsTheOneHandedIn() {
        Date clock = Date{} + std::chrono::hours(24 * 365 * 50);
        SessionInputs in = inputs();
        in.now = [&clock] { return clock; };
        SessionController s(orvane::Uuid::random(), project(), SessionKind::service, "exec sleep 30", "", in);
        QCOMPARE(s.startedAt(), clock);
        s.applyStatus(SessionStatus::idle);
        clock += std::chrono::seconds(10);
        s.engine().sendText("k");  // nothing runs yet: reported, written nowhere
        clock += std::chrono::duration<double>(orvane::SessionStatusRules::outputWakeWindowSeconds / 2);
        s.engine().feed("echo");
        QCOMPARE(s.status(), SessionStatus::working);
        QCOMPARE(s.lastOutputAt(), clock);

        s.applyStatus(SessionStatus::idle);
        clock += std::chrono::duration<double>(orvane::SessionStatusRules::outputWakeWindowSeconds * 2);
        s.engine().feed("redraw");
        QCOMPARE(s.status(), SessionStatus::idle);
        QCOMPARE(s.lastOutputAt(), clock);
    }
};

ORVANE_APP_TEST(SessionControllerTest);
#include "session_controller_test.moc"
