/*
 * Runs bash, cat and sleep on a pseudo-terminal through the engine and checks what comes of it:
 * the rows on the screen, the events reported, and the state of the child process as /proc and
 * signals show it. Output is read only while the event loop turns, so the tests wait with
 * waitForEnd() or a QTRY macro before they look at rows or events. An EventLog is attached before
 * the process starts, so that it hears the first event. The process checks need Linux with /proc
 * mounted.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/platform/terminal/terminal_environment.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/platform/terminal/process_probe.hpp"
#include "tests/app/platform/terminal/event_log.hpp"
#include "tests/app/posted_events.hpp"

using orvane::TerminalEngine;
using orvane::testing::processGone;
using orvane::testing::EventLog;

namespace {

// Leaves out bash's startup files, so that the output holds nothing but what the script prints.
// True means only that the start was under way: a folder that cannot be entered still gives true
// and shows up later as exit code 127.
bool startBash(TerminalEngine& engine, const std::string& script, const std::string& folder = "/") {
    return engine.startProcess("/bin/bash", {"--norc", "--noprofile", "-c", script},
                               TerminalEngine::defaultEnvironment(), folder);
}

// Puts a line break after each visible row and takes a row without text as empty. Rows that have
// scrolled off are not included.
std::string screenText(const TerminalEngine& engine) {
    std::string out;
    for (int r = 0; r < engine.visibleRowCount(); ++r) out += engine.rowText(r).value_or("") + "\n";
    return out;
}

// Finds text within a single row only: a needle that wraps at the right edge is split by the line
// break screenText() puts between rows.
bool screenContains(const TerminalEngine& engine, const std::string& needle) {
    return screenText(engine).find(needle) != std::string::npos;
}

// At file scope because the signal handler that uses them is a lambda turned into a plain function
// pointer, which cannot capture. The handler compares process ids with parentPid to tell a forked
// child from the test itself.
int childMarkerFd = -1;
pid_t parentPid = 0;

// The state letter from /proc, or '?' when the process is gone or the line is cut short. The name
// in parentheses may itself hold spaces and parentheses, so the search is for the last one: in "42
// (sleep) S 1" it is at 9 and the state at 11.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

// Reads one line of the form "Name:", a tab and "sleep", and returns what follows the blanks.
// Matching the colon too keeps a field from being taken for a longer one that starts alike. The
// result is empty when the process or the field does not exist.
std::string procStatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::string value = line.substr(field.size() + 1);
            return value.substr(value.find_first_not_of(" \t"));
        }
    }
    return {};
}

}  // namespace

class TerminalEngineTest : public QObject {
    Q_OBJECT
private slots:
    void printfOutputAppearsInTheRows() {
        TerminalEngine engine;
        EventLog ended(engine);
        // The backslashes are doubled so that printf, not the C++ compiler, turns them into
        // control characters.
        QVERIFY(startBash(engine, "printf 'hello\\n\\033[31mworld\\033[0m   \\n中文 wide\\n'"));
        QVERIFY(ended.waitForEnd(10000));
        QCOMPARE(engine.rowText(0).value(), std::string("hello"));
        // The three blanks after the colour reset are not part of the row's text, and the colour
        // codes leave no trace in it.
        QCOMPARE(engine.rowText(1).value(), std::string("world"));
        // A wide character covers two columns but appears once in the text, with no filler for its
        // second cell.
        QCOMPARE(engine.rowText(2).value(), std::string("中文 wide"));
        // Rows count from 0, so the row count itself is the first index past the end, and it has
        // no text.
        QVERIFY(!engine.rowText(engine.visibleRowCount()).has_value());
    }

    void titleAndFolderAreReported() {
        TerminalEngine engine;
        EventLog ended(engine);
        // printf turns the doubled percent sign into one, so the engine receives "%20". The title
        // ends with a bell and the folder with ESC and a backslash, which covers both ways to end
        // such a sequence.
        QVERIFY(startBash(engine, "printf '\\033]2;my title\\007\\033]7;file://host/tmp/some%%20dir\\033\\\\'"));
        QVERIFY(ended.waitForEnd(10000));
        QCOMPARE(ended.titles, std::vector<std::string>{"my title"});
        // The folder is handed on as the program sent it: still a URL, host included, with its
        // escapes undecoded.
        QCOMPARE(ended.folders, std::vector<std::string>{"file://host/tmp/some%20dir"});
    }

    void sizeReachesTheProgram() {
        TerminalEngine engine;
        QSignalSpy sized(&engine, &TerminalEngine::sizeChanged);
        engine.resize(30, 100);
        // stty prints rows before columns. The first read holds the shell until the second size is
        // set, so the second stty cannot run too early; the last one keeps it alive until
        // terminate().
        QVERIFY(startBash(engine, "stty size; read line; stty size; read line"));
        QTRY_VERIFY_WITH_TIMEOUT(screenContains(engine, "30 100"), 10000);
        engine.resize(20, 60);
        // One signal for the resize before the start and one for this one, which has arrived by
        // the time resize() returns. Starting the program added none.
        QCOMPARE(sized.size(), 2);
        QCOMPARE(sized.last().at(0).toInt(), 20);
        QCOMPARE(sized.last().at(1).toInt(), 60);
        engine.sendText("\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenContains(engine, "20 60"), 10000);
        engine.terminate();
    }

    void endIsReportedWithTheExitCode_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << "exit 0" << 0;
        QTest::newRow("exit 3") << "exit 3" << 3;
        // A death by signal is reported as a shell does it, 128 plus the signal number: 9 gives
        // 137 here and 15 gives 143 below. $$ is bash's own process id.
        QTest::newRow("killed by a signal") << "kill -KILL $$" << 128 + SIGKILL;
        QTest::newRow("terminated by a signal") << "kill -TERM $$" << 128 + SIGTERM;
    }
    void endIsReportedWithTheExitCode() {
        QFETCH(QString, script);
        QFETCH(int, code);
        TerminalEngine engine;
        EventLog ended(engine);
        QVERIFY(startBash(engine, script.toStdString()));
        QVERIFY(ended.waitForEnd(10000));
        QCOMPARE(ended.ends.size(), 1u);
        QCOMPARE(ended.ends.at(0), std::optional<int>(code));
        // The child is already reaped when its end is reported, and its process id can still be
        // read from the engine then.
        QVERIFY(processGone(*engine.processId()));
    }

    void folderAndFailuresToStart() {
        TerminalEngine engine;
        EventLog ended(engine);
        QVERIFY(startBash(engine, "pwd", "/tmp"));
        QVERIFY(ended.waitForEnd(10000));
        QCOMPARE(engine.rowText(0).value(), std::string("/tmp"));

        TerminalEngine missing;
        EventLog missingEnded(missing);
        // The start succeeds even though the program does not exist: the failure happens in the
        // child, which writes the reason to the terminal and exits with 127.
        QVERIFY(missing.startProcess("/nonexistent/program", {}, {}, "/"));
        QVERIFY(missingEnded.waitForEnd(10000));
        QCOMPARE(missingEnded.ends.at(0), std::optional<int>(127));
        QVERIFY(screenContains(missing, "cannot run /nonexistent/program: No such file or directory"));

        TerminalEngine noFolder;
        EventLog noFolderEnded(noFolder);
        QVERIFY(startBash(noFolder, "echo should not run", "/nonexistent/folder"));
        QVERIFY(noFolderEnded.waitForEnd(10000));
        QCOMPARE(noFolderEnded.ends.at(0), std::optional<int>(127));
        // The program must not run in some other folder when its own cannot be entered.
        QVERIFY(!screenContains(noFolder, "should not run"));
        QVERIFY(screenContains(noFolder, "cannot enter the folder /nonexistent/folder: No such file or directory"));
    }

    // Own session and process group, the pty as controlling terminal, and a
    // clean slate: default signal handling, nothing blocked, no inherited fds.
    void childStartsInItsOwnSessionWithACleanSlate() {
        int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
        // A child inherits blocked signals and ignored ones, even through exec. SIGUSR1 is blocked
        // and SIGPIPE ignored here so that the checks below fail if the engine does not reset
        // them; the test's own settings come back right after the start.
        sigset_t block, previous;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &block, &previous);
        auto oldPipe = ::signal(SIGPIPE, SIG_IGN);

        TerminalEngine engine;
        QVERIFY(engine.startProcess("sleep", {"30"}, {"PATH=/usr/bin:/bin"}, "/"));
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::signal(SIGPIPE, oldPipe);
        ::close(leaked);

        const pid_t pid = *engine.processId();
        // Until exec has happened the child still carries the test's name, and its masks and
        // descriptors may not be final. Waiting for the new name makes the checks below look at
        // sleep itself.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(procStatusField(pid, "Name")), QStringLiteral("sleep"), 10000);
        QCOMPARE(::getsid(pid), pid);
        QCOMPARE(::getpgid(pid), pid);
        // The mask is 16 hex digits with one bit per signal: an inherited block of SIGUSR1, number
        // 10, would show as 200 at its end, and an ignored SIGPIPE, number 13, as 1000 in the next
        // field.
        QCOMPARE(procStatusField(pid, "SigBlk"), std::string("0000000000000000"));
        QCOMPARE(procStatusField(pid, "SigIgn"), std::string("0000000000000000"));
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // The descriptor opened above would appear as a fourth entry if it came through.
        QCOMPARE(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), (QStringList{"0", "1", "2"}));
        QVERIFY(QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(pid)).symLinkTarget().startsWith("/dev/pts/"));
    }

    void defaultEnvironmentNamesTheTerminalAndTheSession() {
        const std::map<std::string, std::string> own{{"HOME", "/home/u"}, {"USER", "u"}, {"SHELL", "/bin/zsh"},
                                                     {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1"},
                                                     {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"},
                                                     {"PATH", "/not/passed"}};
        // The lookup stands in for getenv(): it returns null for a variable that is not set. PATH
        // is set in the map, so its absence from the result shows that it is left out on purpose
        // and not merely missing.
        auto env = orvane::defaultTerminalEnvironment("xterm-256color", true, [&](const char* key) -> const char* {
            auto it = own.find(key);
            return it == own.end() ? nullptr : it->second.c_str();
        });
        for (const char* entry : {"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u", "USER=u", "SHELL=/bin/zsh",
                                  "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1",
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1/bus"}) {
            QVERIFY2(std::find(env.begin(), env.end(), entry) != env.end(), entry);
        }
        QCOMPARE(env.front(), std::string("TERM=xterm-256color"));
        QVERIFY(std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("PATH=", 0) == 0; }));
        // With nothing set at all the function has to cope with null for every lookup, and without
        // true colour it must not announce COLORTERM.
        auto plain = orvane::defaultTerminalEnvironment("vt100", false, [](const char*) -> const char* { return nullptr; });
        QVERIFY(std::none_of(plain.begin(), plain.end(), [](const std::string& e) { return e.rfind("COLORTERM=", 0) == 0; }));

        TerminalEngine engine;
        EventLog ended(engine);
        QVERIFY(startBash(engine, "echo \"$TERM $COLORTERM\""));
        QVERIFY(ended.waitForEnd(10000));
        QCOMPARE(engine.rowText(0).value(), std::string("xterm-256color truecolor"));
    }

    // One write of the program each: what it holds decides the events, a bell
    // comes before its chunk, titles and folders after it, the end last.
    void eventsOfOneWrite_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("escape sequence alone") << QByteArray("\\033[5;5H\\033[2K") << QStringList{"output", "end"};
        // This bell only ends the title sequence, so no "bell" is expected, and a chunk with
        // nothing to print counts as "output", not "text".
        QTest::newRow("bell ending a title") << QByteArray("\\033]0;busy\\007") << QStringList{"output", "title", "end"};
        QTest::newRow("text with a bell") << QByteArray("done\\007") << QStringList{"bell", "text", "end"};
        QTest::newRow("folder") << QByteArray("\\033]7;file:///tmp\\033\\\\") << QStringList{"output", "folder", "end"};
    }
    void eventsOfOneWrite() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, expected);
        TerminalEngine engine;
        EventLog log(engine);
        // The output stands between single quotes in the script and serves as printf's format, so
        // a row must hold neither a single quote nor a lone percent sign.
        QVERIFY(startBash(engine, "printf '" + output.toStdString() + "'"));
        QVERIFY(log.waitForEnd(10000));
        QCOMPARE(log.kinds, expected);
        QCOMPARE(log.ends, std::vector<std::optional<int>>{0});
    }

    // The observer reads the screen up to date, and may destroy the engine
    // while the engine reports to it.
    void theObserverSeesTheScreenAndMayDestroyTheEngine() {
        auto engine = std::make_unique<TerminalEngine>();
        std::string row;
        engine->setObserver([&](const orvane::TerminalEvent& event) {
            if (!std::holds_alternative<orvane::terminal_event::OutputReceived>(event)) return;
            // The row is read before the reset because the engine is gone after it. Nothing may
            // follow the reset that uses the engine.
            row = engine->rowText(0).value_or("");
            engine.reset();
        });
        // read holds the shell after the first word, so the observer gets "hello" while the
        // program is still running and the engine is destroyed with a live child.
        QVERIFY(startBash(*engine, "printf 'hello'; read -r line; printf '\\007 more'; sleep 5"));
        const pid_t pid = *engine->processId();
        QTRY_VERIFY_WITH_TIMEOUT(!engine, 10000);
        QCOMPARE(row, std::string("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
    }

    // Keys, text and pastes are reported as they are written; a reply
    // the program asked for (a cursor position report) is not input.
    void inputIsReportedAndRepliesAreNot() {
        TerminalEngine engine;
        EventLog log(engine);
        QVERIFY(engine.startProcess("/bin/cat", {}, TerminalEngine::defaultEnvironment(), "/"));
        engine.sendText("ping\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenContains(engine, "ping"), 10000);
        engine.sendKey(orvane::terminal::Key::Up, orvane::terminal::kNoModifiers);
        // Compared without turning the event loop: input is recorded by the time the send
        // functions return. Return goes out as a carriage return and Up as ESC [ A.
        QCOMPARE(log.input, std::string("ping\r\x1b[A"));
        QTRY_VERIFY(log.output.find("ping") != std::string::npos);
        engine.terminate();

        TerminalEngine replying;
        EventLog replies(replying);
        // Raw mode without echo lets read receive the reply without a line end and keeps it off
        // the screen. The reply is ESC [ 1 ; 1 R, as nothing was printed before: read stops at the
        // R, and the expansion cuts everything up to the bracket, which leaves "1;1".
        QVERIFY(startBash(replying, "stty raw -echo; printf '\\033[6n'; read -r -d R reply; printf 'got%s' \"${reply#*[}\""));
        QVERIFY(replies.waitForEnd(10000));
        QVERIFY2(screenContains(replying, "got1;1"), screenText(replying).c_str());
        QVERIFY(replies.input.empty());
    }

    void terminatingEndsTheProcessGroupAndLeavesNoZombie() {
        TerminalEngine engine;
        EventLog ended(engine);
        // An ignored signal stays ignored in the programs a shell starts, so the background sleep
        // survives the hang-up as well.
        QVERIFY(startBash(engine, "trap '' HUP; sleep 300 & echo \"bg=$!\"; wait"));
        QTRY_VERIFY_WITH_TIMEOUT(screenContains(engine, "bg="), 10000);
        const std::string text = screenText(engine);
        // Skips the three characters of "bg="; stoi stops at the line break after the number.
        const pid_t background = std::stoi(text.substr(text.find("bg=") + 3));
        const pid_t pid = *engine.processId();
        engine.terminate();  // the shell ignores the hang-up: the kill after the grace period ends it
        QVERIFY(ended.waitForEnd(TerminalEngine::kKillGraceMs + 10000));
        QCOMPARE(ended.ends.at(0), std::optional<int>(128 + SIGKILL));
        QVERIFY(processGone(pid));
        // The background sleep is the shell's child, not the engine's. Once orphaned it is reaped
        // by another process, perhaps late, so being a zombie counts as ended here.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(background) || processState(background) == 'Z', 10000);
    }

    // A hang-up that races the start must find the child with default
    // handlers, never with the parent's.
    void aSignalRightAfterTheStartNeverRunsTheParentsHandler() {
        int fds[2];
        // Not blocking lets the read at the end return at once when no child wrote. Close-on-exec
        // keeps the pipe out of the programs started.
        QVERIFY(::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0);
        childMarkerFd = fds[1];
        parentPid = ::getpid();
        struct sigaction mine {}, old {};
        // A forked child has the parent's handlers until they are reset or exec replaces the
        // program. One that gets here leaves a byte in the pipe and exits; in the test process the
        // handler does nothing. It may call only what a signal handler is allowed to, such as
        // write() and _exit().
        mine.sa_handler = [](int) {
            if (::getpid() != parentPid) {
                (void)!::write(childMarkerFd, "x", 1);
                ::_exit(99);
            }
        };
        sigemptyset(&mine.sa_mask);
        ::sigaction(SIGHUP, &mine, &old);
        {
            std::vector<std::unique_ptr<TerminalEngine>> engines;
            std::vector<std::unique_ptr<EventLog>> logs;
            // The window between fork and exec is short, so the race is run twelve times, with the
            // hang-up sent directly after each start.
            for (int i = 0; i < 12; ++i) {
                engines.push_back(std::make_unique<TerminalEngine>());
                logs.push_back(std::make_unique<EventLog>(*engines.back()));
                QVERIFY(startBash(*engines.back(), "exec sleep 30"));
                engines.back()->terminate();
            }
            // The children must have ended before the old handler is put back and the pipe is
            // read, or a late byte would be missed.
            for (auto& log : logs) QVERIFY(log->waitForEnd(TerminalEngine::kKillGraceMs + 10000));
        }
        ::sigaction(SIGHUP, &old, nullptr);
        char byte;
        // With no byte written the read fails at once, which is the expected outcome.
        const bool childRanHandler = ::read(fds[0], &byte, 1) == 1;
        ::close(fds[0]);
        ::close(fds[1]);
        QVERIFY(!childRanHandler);
    }

    void aChildKilledFromOutsideIsReapedAndDestroyingTheEngineReapsToo() {
        pid_t pid;
        {
            TerminalEngine engine;
            EventLog ended(engine);
            QVERIFY(startBash(engine, "sleep 300"));
            pid = *engine.processId();
            ::kill(pid, SIGKILL);
            QVERIFY(ended.waitForEnd(10000));
            QCOMPARE(ended.ends.at(0), std::optional<int>(128 + SIGKILL));
            QVERIFY(processGone(pid));
        }
        {
            // The engine goes out of scope with its child still running, and no observer is
            // attached to hear of the end.
            TerminalEngine engine;
            QVERIFY(startBash(engine, "sleep 300"));
            pid = *engine.processId();
        }
        // The reaper ends it in the background: destroying never waits.
        QTRY_VERIFY(processGone(pid));
    }

    // A flood is read in bounded slices: the event loop keeps turning, and
    // what is not read yet stays in the pty, which stops the writer.
    // A read is shown in its own turn of the event loop: it posts nothing
    // for a later one, which would cost an echo a wake-up and a turn. The
    // views have it before the observer hears of it.
    void aReadIsShownWithoutALaterTurn() {
        // Queued calls and queued signals reach an object as MetaCall events, so counting these on
        // the engine counts what it posted to itself. Returning false lets them through.
        struct PostedCalls : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::MetaCall) ++count;
                return false;
            }
        } posted;
        TerminalEngine engine;
        EventLog log(engine);
        QVERIFY(engine.startProcess("/bin/cat", {}, TerminalEngine::defaultEnvironment(), "/"));
        engine.installEventFilter(&posted);
        int shown = 0;
        bool heardFirst = false;
        QObject::connect(&engine, &TerminalEngine::screenChanged, [&] {
            // The second half is evaluated only once the text is there, so the body goes on just
            // for the first signal that shows it. If the log had the text at that moment, the
            // observer was told before the views.
            if (!screenContains(engine, "typed") || shown++ > 0) return;
            heardFirst = log.output.find("typed") != std::string::npos;
        });
        // No line end follows, so cat has not received anything yet: the text on the screen is the
        // pty's echo.
        engine.sendText("typed");
        QTRY_VERIFY_WITH_TIMEOUT(shown > 0, 10000);
        QVERIFY(orvane::testing::deliverPosted());
        QCOMPARE(posted.count, 0);
        QVERIFY(!heardFirst);
        QTRY_VERIFY(log.output.find("typed") != std::string::npos);
    }

    void aFloodNeverFreezesTheEventLoop() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flood.txt"));
        {
            std::ofstream out(path.toStdString());
            std::string line(100, 'x');
            for (int i = 0; i < 200000; ++i) out << i << ' ' << line << "\n";  // about 20 MB
        }
        // A window shows it, so painting is part of each turn.
        TerminalEngine engine;
        orvane::TerminalView view(&engine);
        // At 120 columns the longest line, "199999 " and 100 letters, takes 107 and fits one row,
        // as the searches at the end need.
        view.resize(static_cast<int>(view.cellSize().width() * 120) + 1, static_cast<int>(view.cellSize().height() * 40) + 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EventLog ended(engine);
        QVERIFY(startBash(engine, "cat '" + path.toStdString() + "'; echo END-OF-FLOOD"));
        const pid_t pid = *engine.processId();

        // Without the event loop nothing is read: the writer waits.
        QTest::qSleep(300);
        // Sleeping does not turn the event loop, so the engine takes nothing and the pty's buffer
        // fills up. The shell can be neither finished nor reported as ended.
        QVERIFY(processState(pid) != 'Z' && ended.ends.empty());

        // The loop keeps serving timers while the flood is read (how long it
        // may go without one is a matter for the stream benchmark).
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        QVERIFY(ended.waitForEnd(300000));
        tick.stop();
        // A low bar, so that a slow machine passes: it fails only if the read hardly lets the loop
        // turn at all.
        QVERIFY2(ticks >= 3, std::to_string(ticks).c_str());
        QVERIFY(screenContains(engine, "END-OF-FLOOD"));
        // The last line of the file, counted from 0, is still on the screen next to the end mark:
        // the flood arrived to its end.
        QVERIFY(screenContains(engine, "199999 xxx"));
    }
};

ORVANE_APP_TEST(TerminalEngineTest);
#include "terminal_engine_test.moc"
