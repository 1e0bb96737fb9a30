/*
 * Drives a QuitController through hooks that read plain fields of a fake shell and write each
 * action to a log, so a test can check the answer as well as the exact order of side effects. One
 * table test makes a single request per starting state; the other tests follow sequences:
 * answering the sheet, a signal, a logout. The hooks keep a pointer to the FakeShell, so it has to
 * outlive the controller, and a field changed halfway through a test is seen by the next call.
 */
#include <QTest>

#include <QStringList>

#include "app/shell/quit_controller.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::QuitController;

namespace {

// A store, a window and the dialogs as values; every call is logged.
struct FakeShell {
    bool storeReady = true;
    std::size_t live = 0;
    // Set by beginAsking; nothing in the fake clears it, so a test that answers the sheet has to
    // reset it before it can ask again.
    bool confirming = false;
    bool windowShown = true;
    bool boxSays = false;
    QStringList log;

    orvane::QuitHooks hooks() {
        orvane::QuitHooks h;
        h.storeReady = [this] { return storeReady; };
        h.liveSessionCount = [this] { return live; };
        h.confirmingQuit = [this] { return confirming; };
        h.windowShown = [this] { return windowShown; };
        h.raiseWindow = [this] { log.push_back("raise"); };
        h.beginAsking = [this] {
            confirming = true;
            log.push_back("sheet");
        };
        // The count goes into the log, so "box 3" also proves that the number of live sessions
        // reached the dialog.
        h.confirmWithBox = [this](std::size_t n) {
            log.push_back(QStringLiteral("box %1").arg(n));
            return boxSays;
        };
        h.save = [this] { log.push_back("save"); };
        h.quitApplication = [this] { log.push_back("quit"); };
        return h;
    }
};

using Log = QStringList;

}  // namespace

class QuitControllerTest : public QObject {
    Q_OBJECT
private slots:
    void userRequests_data() {
        QTest::addColumn<bool>("storeReady");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("boxSays");
        QTest::addColumn<int>("answer");
        QTest::addColumn<Log>("log");
        // The answers travel as int, a type QTest can store in a column and print without further
        // declarations.
        const int quitting = int(QuitController::Answer::quitting);
        const int asking = int(QuitController::Answer::asking);
        const int refused = int(QuitController::Answer::refused);
        // Two sessions are live here, yet neither sheet nor box appears: a store that is not ready
        // outranks the live count.
        QTest::newRow("before the first show: at once") << false << 2 << true << false << quitting << Log{"quit"};
        QTest::newRow("nothing live: at once") << true << 0 << true << false << quitting << Log{"quit"};
        QTest::newRow("window shown: the sheet") << true << 2 << true << false << asking << Log{"raise", "sheet"};
        QTest::newRow("window hidden: the box, yes") << true << 1 << false << true << quitting << Log{"box 1", "quit"};
        QTest::newRow("window hidden: the box, no") << true << 3 << false << false << refused << Log{"box 3"};
    }
    void userRequests() {
        QFETCH(bool, storeReady);
        QFETCH(int, live);
        QFETCH(bool, windowShown);
        QFETCH(bool, boxSays);
        QFETCH(int, answer);
        FakeShell shell;
        shell.storeReady = storeReady;
        shell.live = std::size_t(live);
        shell.windowShown = windowShown;
        shell.boxSays = boxSays;
        QuitController quit(shell.hooks());
        QCOMPARE(int(quit.requestQuit()), answer);
        QFETCH(Log, log);
        QCOMPARE(shell.log, log);
    }

    // While the sheet is up a second request is refused; the sheet's answer
    // decides, and only a yes quits.
    void theSheetDecides() {
        FakeShell shell;
        shell.live = 2;
        QuitController quit(shell.hooks());
        QCOMPARE(quit.requestQuit(), QuitController::Answer::asking);
        // The first request turned confirming on through beginAsking. The second one is refused
        // because of that, and the unchanged log shows that it does not even raise the window
        // again.
        QCOMPARE(quit.requestQuit(), QuitController::Answer::refused);
        QCOMPARE(shell.log, (Log{"raise", "sheet"}));
        quit.reply(false);
        QCOMPARE(shell.log, (Log{"raise", "sheet"}));
        QVERIFY(!quit.isQuitting());
        // The fake's sheet is taken down by hand; with confirming still true the next request
        // would be refused instead of asking.
        shell.confirming = false;
        QCOMPARE(quit.requestQuit(), QuitController::Answer::asking);
        quit.reply(true);
        QCOMPARE(shell.log, (Log{"raise", "sheet", "raise", "sheet", "quit"}));
        QVERIFY(quit.isQuitting());
    }

    // A signal saves (on the way out) and quits without asking, sheet or not.
    void aSignalNeverAsks() {
        FakeShell shell;
        shell.live = 2;
        shell.confirming = true;
        QuitController quit(shell.hooks());
        QCOMPARE(quit.requestQuit(QuitController::Source::signal), QuitController::Answer::quitting);
        // Only "quit" is logged: requestQuit does not call the save hook itself, even for a
        // signal.
        QCOMPARE(shell.log, (Log{"quit"}));
    }

    // The argument says whether a question may be put to the user. The save comes first in each
    // case, before any box, so the state is kept even when the logout is then refused. The box is
    // used although the fake's window is shown, unlike in requestQuit, which would open the sheet.
    void logoutAsksOnlyWhenItMay() {
        {
            FakeShell shell;
            shell.live = 1;
            QuitController quit(shell.hooks());
            QVERIFY(quit.allowLogout(false));
            QCOMPARE(shell.log, (Log{"save"}));
        }
        {
            FakeShell shell;
            shell.live = 2;
            QuitController quit(shell.hooks());
            QVERIFY(!quit.allowLogout(true));
            QCOMPARE(shell.log, (Log{"save", "box 2"}));
            // The same controller is asked again: an earlier no is not remembered, and the box
            // decides anew.
            shell.boxSays = true;
            QVERIFY(quit.allowLogout(true));
        }
        {
            // With the default of no live sessions there is nothing to ask about, so no box is
            // logged even though asking is allowed.
            FakeShell shell;
            QuitController quit(shell.hooks());
            QVERIFY(quit.allowLogout(true));
            QCOMPARE(shell.log, (Log{"save"}));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
ORVANE_APP_TEST(QuitControllerTest);
#include "quit_controller_test.moc"
