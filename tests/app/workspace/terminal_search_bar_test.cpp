/*
 * Drives the search bar with key and mouse events above a live terminal, then reads the effect
 * from the bar's counts and buttons and from the engine's search state. Each test builds its own
 * Pane, whose constructor shows the window and feeds the engine its output, so rows are there to
 * search before a key is typed. Bar and terminal work on the same engine, which is why a query
 * typed into one can scroll the other.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/workspace/terminal_search_bar.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::TerminalSearchBar;
using orvane::TerminalView;

namespace {

// A window with the bar above a terminal, as a pane shows them.
struct Pane {
    // Declared before the window, so it is destroyed after it: the bar and the terminal are the
    // window's children and hold a pointer to this engine.
    orvane::TerminalEngine engine;
    QWidget window;
    TerminalView* terminal;
    TerminalSearchBar* bar;
    int closed = 0;
    bool exposed = false;

    explicit Pane(const std::string& output) {
        auto* layout = new QVBoxLayout(&window);
        // Set before the bar is made, because the bar's close callback uses this pointer.
        terminal = new TerminalView(&engine, &window);
        // The pane gives the keyboard back to its terminal.
        bar = new TerminalSearchBar(&engine, [this] {
            ++closed;
            terminal->setFocus(Qt::OtherFocusReason);
        }, &window);
        layout->addWidget(bar);
        layout->addWidget(terminal, 1);
        window.resize(600, 300);
        window.show();
        // Kept in a field, because a QVERIFY here would return from the constructor only and the
        // test would run on.
        exposed = QTest::qWaitForWindowExposed(&window);
        engine.feed(output);
    }
    // These lookups go by object name and give null when no child has it, so renaming one in the
    // bar breaks the tests here.
    QLineEdit* field() const { return bar->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    QLabel* counter() const { return bar->findChild<QLabel*>(QStringLiteral("searchCounter")); }
    QToolButton* button(const char* name) const { return bar->findChild<QToolButton*>(QString::fromLatin1(name)); }
};

// Rows are numbered from 0 and end in a carriage return and a line feed, as a terminal needs to
// start the next row at its left edge.
std::string manyLines(int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text + " " + std::to_string(i) + "\r\n";
    return out;
}

}  // namespace

class TerminalSearchBarTest : public QObject {
    Q_OBJECT
private slots:
    void typingSearchesAtOnceAndEmptyingClears() {
        // The needle is the oldest row and 200 rows follow it, far more than a 300 px window
        // shows, so the match can only be seen by scrolling back.
        Pane pane("needle in the scroll-back\r\n" + manyLines(200, "hay"));
        QVERIFY(pane.exposed);
        QTRY_VERIFY(pane.field()->hasFocus());
        QVERIFY(pane.counter()->isHidden());
        QTest::keyClicks(pane.field(), "needle");
        QCOMPARE(pane.bar->matchTotal(), 1);
        QCOMPARE(pane.bar->matchIndex(), 1);
        QCOMPARE(pane.counter()->text(), QStringLiteral("1/1"));
        QVERIFY(pane.counter()->isVisible());
        const auto& screen = pane.engine.screen();
        QVERIFY(screen.scrollOffset() > 0);  // scrolled to the match

        // Clearing from code sends textChanged but not textEdited, so the bar has to react to the
        // former.
        pane.field()->clear();
        QVERIFY(pane.counter()->isHidden());
        QVERIFY(!pane.engine.search().active());
        QCOMPARE(pane.bar->matchTotal(), 0);
        QVERIFY(!pane.button("searchNext")->isEnabled());
        QVERIFY(!pane.button("searchPrevious")->isEnabled());
    }

    void noMatchShowsZeroResultsAndDisablesStepping() {
        Pane pane("nothing to see\r\n");
        QTest::keyClicks(pane.field(), "absent");
        QCOMPARE(pane.counter()->text(), QStringLiteral("0 results"));
        QVERIFY(!pane.button("searchNext")->isEnabled());
        QVERIFY(!pane.button("searchPrevious")->isEnabled());
        QTest::keyClick(pane.field(), Qt::Key_Return);  // still asks, finds nothing
        QCOMPARE(pane.bar->matchTotal(), 0);
    }

    void caseToggleSearchesAgain() {
        Pane pane("Needle needle NEEDLE\r\n");
        QTest::keyClicks(pane.field(), "needle");
        QCOMPARE(pane.bar->matchTotal(), 3);
        QTest::mouseClick(pane.button("searchCase"), Qt::LeftButton);
        QVERIFY(pane.bar->caseSensitive());
        // Three words match without regard to case; with it only the middle one, "needle", is
        // left.
        QCOMPARE(pane.bar->matchTotal(), 1);
        QCOMPARE(pane.bar->matchIndex(), 1);
    }

    void totalsStopAtTheLimit() {
        // One match per row gives 1200 in all. The limit must stay below that, or the total would
        // never be stopped by it.
        Pane pane(manyLines(1200, "x"));
        QTest::keyClicks(pane.field(), "x");
        // The newest rows count at once, the rest as the slices run.
        QVERIFY(pane.bar->matchTotal() > 0);
        // Waiting here runs the event loop, which lets the remaining slices do their work.
        QTRY_COMPARE(pane.bar->matchTotal(), TerminalSearchBar::kMatchLimit);
        QVERIFY(pane.engine.search().complete());
    }

    void returnStepsForwardShiftReturnBackAndEscapeCloses() {
        Pane pane("alpha one\r\nalpha two\r\nalpha three\r\n");
        QVERIFY(QTest::qWaitForWindowActive(&pane.window));
        QTRY_VERIFY(pane.field()->hasFocus());
        QTest::keyClicks(pane.field(), "alpha");
        // The index counts from 1. From here it goes 2, 3 with Return, back to 2 with Shift+Return
        // and to 1 with the button, while the total stays 3.
        QCOMPARE(pane.bar->matchIndex(), 1);
        QTest::keyClick(pane.field(), Qt::Key_Return);
        QCOMPARE(pane.bar->matchIndex(), 2);
        QTest::keyClick(pane.field(), Qt::Key_Return);
        QCOMPARE(pane.bar->matchIndex(), 3);
        QTest::keyClick(pane.field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(pane.bar->matchIndex(), 2);
        QTest::mouseClick(pane.button("searchPrevious"), Qt::LeftButton);
        QCOMPARE(pane.bar->matchIndex(), 1);
        QCOMPARE(pane.bar->matchTotal(), 3);

        QTest::keyClick(pane.field(), Qt::Key_Escape);
        QCOMPARE(pane.closed, 1);
        QVERIFY(!pane.engine.search().active());
        QTRY_VERIFY(pane.terminal->hasFocus());
    }

    void removingTheBarClearsTheSearch() {
        Pane pane("word word\r\n");
        QTest::keyClicks(pane.field(), "word");
        QVERIFY(pane.engine.search().active());
        // Qt takes a deleted child out of its parent, so the window does not delete it again. The
        // pointer in the pane dangles from here on, so the check reads the engine only.
        delete pane.bar;
        QVERIFY(!pane.engine.search().active());
    }
};

ORVANE_APP_TEST(TerminalSearchBarTest);
#include "terminal_search_bar_test.moc"
