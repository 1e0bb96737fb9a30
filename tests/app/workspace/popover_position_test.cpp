// A popover opened from a button at the screen's right edge stays on the
// screen and keeps the button in its span.
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/workspace/popover_position.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::PopoverPlacement::Align;

// Runs one geometry check per alignment: the `_data` slot fills a table, Qt Test calls the slot of
// the matching name once for each row, and that slot compares the popup with the screen and the
// button in global coordinates.
Q_DECLARE_METATYPE(orvane::PopoverPlacement::Align)

class PopoverPositionTest : public QObject {
    Q_OBJECT
private slots:
    void staysOnTheScreen_data() {
        QTest::addColumn<Align>("align");
        QTest::newRow("centred") << Align::centre;
        QTest::newRow("trailing") << Align::trailing;
        QTest::newRow("leading") << Align::leading;
    }
    void staysOnTheScreen() {
        QFETCH(Align, align);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setGeometry(screen.right() - 300, screen.top() + 40, 300, 200);
        auto* button = new QPushButton(QStringLiteral("✕"), &window);
        // The button ends one pixel short of the screen's right edge, its centre 13 short of it,
        // so a 250-wide popup centred there would overrun by about 112 pixels unless shifted left.
        button->setGeometry(300 - 24, 0, 24, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget popup(&window, Qt::Popup);
        popup.setFixedSize(250, 140);
        orvane::showPopover(&popup, button, align);
        QVERIFY(screen.contains(popup.frameGeometry()));
        const int centre = button->mapToGlobal(button->rect().center()).x();
        // Staying on the screen is not enough: a popup moved too far left would no longer span the
        // button's centre.
        QVERIFY(popup.frameGeometry().left() <= centre && centre <= popup.frameGeometry().right());
        QVERIFY(popup.pos().y() >= button->mapToGlobal(QPoint(0, button->height())).y());  // under it
    }
};


ORVANE_APP_TEST(PopoverPositionTest);
#include "popover_position_test.moc"
