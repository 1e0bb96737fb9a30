/*
 * Drives the three confirmations shown before sessions are stopped: the sheet for quitting, the
 * sheet for closing one session and the popover for ending one. Each test fills a sheet or popover
 * with cards, shows it over a real window, sends keys or clicks and then reads the signal or
 * outcome that follows. A showing must end hidden and with one answer at most, and ways out that
 * do not plainly agree must count as a refusal. The wording of warnings and summaries is compared
 * in full, so a change of text has to be made here too.
 */
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/confirmations.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

namespace {

// The kind is the same for all cards; the tests vary only the title and the status.
SessionCard card(const char* title, SessionStatus status, const char* project = "api") {
    return {SessionKind::claude, QString::fromUtf8(title), QString::fromUtf8(project), status};
}

// A shown parent for the sheets. Tests declare it before the sheet, so the sheet on the stack is
// destroyed first; in the other order the window would delete a child it does not own on the heap.
struct Window {
    QMainWindow window;
    Window() {
        window.resize(800, 600);
        window.show();
    }
};

}  // namespace

class ConfirmationsTest : public QObject {
    Q_OBJECT
private slots:
    void theWarningFollowsTheStatus() {
        const QString working = QStringLiteral("It is still working — the process will be interrupted.");
        const QString other = QStringLiteral("The process and its context will be lost.");
        QCOMPARE(sessionWarning(SessionStatus::working), working);
        for (auto s : {SessionStatus::ready, SessionStatus::waiting, SessionStatus::idle}) {
            QCOMPARE(sessionWarning(s), other);
        }
    }

    void theQuitSheetListsWorkingFirst() {
        Window w;
        QuitSheet sheet(&w.window);
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        // E is done, so it is neither listed nor counted. The working B and D move to the front,
        // and both groups keep the order they were given in: B, D, A, C.
        sheet.setSessions({card("A", SessionStatus::idle), card("B", SessionStatus::working),
                           card("C", SessionStatus::waiting), card("D", SessionStatus::working),
                           card("E", SessionStatus::done)});
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(sheet.listedTitles(), (QStringList{"B", "D", "A", "C"}));
        QCOMPARE(sheet.quitButton()->text(), QStringLiteral("Stop everything and quit"));
        QCOMPARE(sheet.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Quit Orvane?"));
        QCOMPARE(sheet.summary(), QStringLiteral("4 active sessions will be stopped. 2 are still working."));
        // A second call replaces the list. With one working session the sentence changes its form,
        // and with none, as below, it is dropped.
        sheet.setSessions({card("A", SessionStatus::idle), card("B", SessionStatus::working),
                           card("C", SessionStatus::ready)});
        QCOMPARE(sheet.summary(),
                 QStringLiteral("3 active sessions will be stopped. One of them is still working."));
        sheet.setSessions({card("A", SessionStatus::idle)});
        QCOMPARE(sheet.summary(), QStringLiteral("1 active session will be stopped."));
    }

    // No key quits: Return and Space do nothing, Escape answers no; only the
    // button says yes; one answer per showing.
    void theQuitSheetsKeys() {
        Window w;
        QuitSheet sheet(&w.window);
        sheet.setSessions({card("A", SessionStatus::working)});
        QSignalSpy decided(&sheet, &QuitSheet::decided);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The keys go to the sheet itself, as they would with no button focused.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTest::keyClick(&sheet, Qt::Key_Enter);
        QTest::keyClick(&sheet, Qt::Key_Space);
        QVERIFY(sheet.isVisible());
        QCOMPARE(decided.count(), 0);
        // Without focus the button cannot be pressed by Space or Return, whichever way the user
        // tabs.
        QCOMPARE(sheet.quitButton()->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QCOMPARE(decided.count(), 1);
        QCOMPARE(decided.at(0).at(0).toBool(), false);
        QVERIFY(!sheet.isVisible());

        // The same sheet is shown again, so an earlier answer must not block or repeat in the next
        // one.
        sheet.open();
        QTest::mouseClick(sheet.quitButton(), Qt::LeftButton);
        QCOMPARE(decided.count(), 2);
        QCOMPARE(decided.at(1).at(0).toBool(), true);

        sheet.open();
        // Closing the window without a choice counts as a no and is still reported, which makes
        // three answers for three showings.
        sheet.close();
        QCOMPARE(decided.count(), 3);
        QCOMPARE(decided.at(2).at(0).toBool(), false);
    }

    // "how" picks the branch of the switch in the test below, and the outcome travels as an int
    // through casts on both sides.
    void theCloseSheetsOutcomes_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("outcome");
        QTest::newRow("Return closes") << 0 << int(CloseSessionSheet::Outcome::close);
        QTest::newRow("Escape keeps") << 1 << int(CloseSessionSheet::Outcome::keep);
        QTest::newRow("Cancel keeps") << 2 << int(CloseSessionSheet::Outcome::keep);
        QTest::newRow("don't ask again") << 3 << int(CloseSessionSheet::Outcome::closeAndStopAsking);
        QTest::newRow("closed by the window manager") << 4 << int(CloseSessionSheet::Outcome::keep);
    }
    void theCloseSheetsOutcomes() {
        QFETCH(int, how);
        QFETCH(int, outcome);
        Window w;
        CloseSessionSheet sheet(&w.window);
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        sheet.setCard(card("Claude & co", SessionStatus::working));
        QCOMPARE(sheet.closeButton()->text(), QStringLiteral("Close session"));
        QCOMPARE(sheet.stopAskingButton()->text(), QStringLiteral("Close and don't ask again"));
        QSignalSpy decided(&sheet, &CloseSessionSheet::decided);
        sheet.open();
        // Sizes are only meaningful once the sheet has been laid out and shown, so the button
        // checks wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // No button is squeezed below the room its text needs.
        for (QPushButton* b : {sheet.stopAskingButton(), sheet.cancelButton(), sheet.closeButton()}) {
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            // The button's rectangle is mapped into the sheet's coordinates first, as its own
            // position is relative to its parent.
            QVERIFY(sheet.rect().contains(QRect(b->mapTo(&sheet, QPoint(0, 0)), b->size())));
        }
        switch (how) {
            case 0: QTest::keyClick(&sheet, Qt::Key_Return); break;
            case 1: QTest::keyClick(&sheet, Qt::Key_Escape); break;
            case 2: QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton); break;
            case 3: QTest::mouseClick(sheet.stopAskingButton(), Qt::LeftButton); break;
            default: sheet.close(); break;
        }
        // The outcome is read from the sheet after the signal, so it has to stay readable once the
        // sheet is hidden.
        QCOMPARE(decided.count(), 1);
        QCOMPARE(int(sheet.outcome()), outcome);
        QVERIFY(!sheet.isVisible());
    }

    // Shows one popover three times: the keep row and Escape hide it silently, and only the end
    // row emits endRequested. The count stays 0 until the last showing, so it also proves that the
    // earlier ones left nothing behind.
    void theKillPopover() {
        Window w;
        KillSessionPopover popover(&w.window);
        QCOMPARE(popover.windowType(), Qt::Popup);
        popover.setCard(card("zsh", SessionStatus::idle));
        QCOMPARE(popover.keepRow()->hint(), QStringLiteral("esc"));
        QCOMPARE(popover.endRow()->hint(), QString());
        QSignalSpy ended(&popover, &KillSessionPopover::endRequested);

        // The position is in screen coordinates, hence the mapping from the window.
        popover.popup(w.window.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        QTest::mouseClick(popover.keepRow(), Qt::LeftButton);
        QVERIFY(!popover.isVisible());
        QCOMPARE(ended.count(), 0);

        popover.popup(w.window.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        QTest::keyClick(&popover, Qt::Key_Escape);
        QVERIFY(!popover.isVisible());
        QCOMPARE(ended.count(), 0);

        popover.popup(w.window.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        QTest::mouseClick(popover.endRow(), Qt::LeftButton);
        QVERIFY(!popover.isVisible());
        QCOMPARE(ended.count(), 1);
    }
};

ORVANE_APP_TEST(ConfirmationsTest);
#include "confirmations_test.moc"
