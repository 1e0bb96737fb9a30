/*
 * Runs short shell programs in the terminal of a SessionTerminalView and checks which callbacks
 * fire, in what order and with what text. record() writes the callbacks into one list of strings,
 * so a test compares order and count in one go. run() starts a program and waits for the engine to
 * report its end. The remaining tests send keys to a running program, read the screen from inside
 * a callback, or change a callback while it runs.
 */
#include "app/sessions/session_terminal_view.hpp"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "tests/app/app_test_main.hpp"

using orvane::SessionTerminalView;
using orvane::TerminalEngine;

namespace {

using Events = QStringList;

// Records the callbacks in order, the texts by the list that matched.
void record(SessionTerminalView& view, Events& events, bool withPort = true) {
    // The lambdas hold references to events, so the list has to be there whenever a callback can
    // still fire.
    view.onActivity = [&events] { events << QStringLiteral("activity"); };
    view.onBell = [&events] { events << QStringLiteral("bell"); };
    view.onUserInput = [&events] { events << QStringLiteral("input"); };
    if (withPort) {
        view.onPortCandidate = [&events](const std::string& t) { events << "port:" + QString::fromStdString(t); };
    }
    view.onLimitCandidate = [&events](const std::string& t) { events << "limit:" + QString::fromStdString(t); };
    view.onModelCandidate = [&events](const std::string& t) { events << "model:" + QString::fromStdString(t); };
}

// One write of `bytes` by a program that then ends.
void run(SessionTerminalView& view, const QByteArray& printfArgument) {
    // Set up before the start, so that the spy is already connected when the program ends.
    QSignalSpy ended(&view.engine(), &TerminalEngine::processTerminated);
    // The argument stands in single quotes and is printf's format: "\\033" in a test row reaches
    // printf as \033 and leaves it as one ESC byte. A single quote or a percent sign in a row
    // would be taken as syntax.
    view.engine().startProcess("/bin/sh", {"-c", "printf '" + printfArgument.toStdString() + "'"},
                               TerminalEngine::defaultEnvironment(), QDir::tempPath().toStdString());
    // QVERIFY returns from this helper only; after a timeout the caller still goes on to its own
    // checks.
    QVERIFY(ended.wait(10000));
}

}  // namespace

class SessionTerminalViewTest : public QObject {
    Q_OBJECT
private slots:
    void outputSignals_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("withPort");
        QTest::addColumn<Events>("expected");
        QTest::newRow("escape sequence alone") << QByteArray("\\033[5;5H\\033[2K") << true << Events{};
        // The BEL here closes the title sequence, so it must not count as a bell.
        QTest::newRow("bell ending a title") << QByteArray("\\033]0;busy\\007") << true << Events{};
        // The BEL byte follows the text, yet the bell is expected first.
        QTest::newRow("bell before activity") << QByteArray("done\\007") << true
                                              << Events{"bell", "activity"};
        // Each callback gets the whole text and not just the words that matched. The order is
        // port, limit, model, although the model phrase comes first in the text.
        QTest::newRow("each matching list") << QByteArray("Set model to Opus; usage limit at localhost:3000")
                                            << true
                                            << Events{"activity",
                                                      "port:Set model to Opus; usage limit at localhost:3000",
                                                      "limit:Set model to Opus; usage limit at localhost:3000",
                                                      "model:Set model to Opus; usage limit at localhost:3000"};
        // With the port callback unset, matching text must still report activity.
        QTest::newRow("no port callback") << QByteArray("localhost:3000") << false << Events{"activity"};
        QTest::newRow("exact case") << QByteArray("Usage Limit") << true << Events{"activity"};
        // A character cut at the chunk's end: not decoded, not handed on.
        QTest::newRow("undecodable chunk") << QByteArray("localhost:3000 \\342\\224") << true
                                           << Events{"activity"};
    }
    void outputSignals() {
        QFETCH(QByteArray, output);
        QFETCH(bool, withPort);
        QFETCH(Events, expected);
        SessionTerminalView view;
        Events events;
        record(view, events, withPort);
        run(view, output);
        QCOMPARE(events, expected);
    }

    // The screen is up to date when a callback runs.
    void screenIsFedFirst() {
        SessionTerminalView view;
        QString row;
        // Read inside the callback, since after run() the screen would hold the text whichever
        // came first.
        view.onActivity = [&] {
            if (row.isEmpty()) row = QString::fromStdString(view.engine().rowText(0).value_or(""));
        };
        run(view, "hello");
        QCOMPARE(row, QStringLiteral("hello"));
    }

    // Keys that send escape sequences are no typing.
    void userInput() {
        SessionTerminalView view;
        Events events;
        record(view, events);
        // The program prints nothing and stays alive to take the keys.
        view.engine().startProcess("/bin/sh", {"-c", "sleep 5"}, TerminalEngine::defaultEnvironment(),
                                   QDir::tempPath().toStdString());
        view.engine().sendKey(orvane::terminal::Key::Up, orvane::terminal::kNoModifiers);
        view.engine().sendKey(orvane::terminal::functionKey(5), orvane::terminal::kNoModifiers);
        QVERIFY(events.isEmpty());
        view.engine().sendText("a");
        view.engine().sendKey(orvane::terminal::Key::Enter, orvane::terminal::kNoModifiers);
        // The test does not enter the event loop after the start, so input has to be reported by
        // the time each send returns.
        QCOMPARE(events, (Events{"input", "input"}));
        view.engine().terminate();
    }

    // A callback may clear itself while it runs.
    void callbackClearsItself() {
        SessionTerminalView view;
        int calls = 0;
        view.onPortCandidate = [&](const std::string&) {
            ++calls;
            // This drops the callable that is running at that moment, so the view has to call it
            // in a way that survives the assignment.
            view.onPortCandidate = nullptr;
        };
        run(view, "localhost:3000");
        QCOMPARE(calls, 1);
        QVERIFY(!view.onPortCandidate);
    }
};

ORVANE_APP_TEST(SessionTerminalViewTest);
#include "session_terminal_view_test.moc"
