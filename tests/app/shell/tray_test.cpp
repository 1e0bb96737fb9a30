#include <QAction>
#include <QMenu>
#include <QTest>

#include "app/shell/tray.hpp"
#include "app/ui/orvane_mark.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

class TrayTest : public QObject {
    Q_OBJECT
private slots:
    // The rows become the menu; each row's action does what it says.
    void theMenuFromItsRows() {
        const Uuid a = Uuid::random(), b = Uuid::random();
        const std::vector<TraySession> sessions = {
            {a, "Claude", "api", SessionStatus::waiting, true},
            {b, "R&D", std::nullopt, SessionStatus::working, false},
        };
        std::vector<Uuid> selected;
        int newSessions = 0, quits = 0;
        TrayHooks hooks;
        hooks.selectSession = [&](const Uuid& id) { selected.push_back(id); };
        hooks.newSession = [&] { ++newSessions; };
        hooks.quit = [&] { ++quits; };

        QMenu menu;
        Tray::fillMenu(menu, trayMenuRows(sessions, AppLanguage::en), hooks);
        const auto actions = menu.actions();
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions[0]->text(), QStringLiteral("● Claude — api · Waiting for you"));
        QCOMPARE(actions[1]->text(), QStringLiteral("R&&D —  · Working"));
        QVERIFY(actions[2]->isSeparator());
        actions[1]->trigger();
        actions[0]->trigger();
        actions[3]->trigger();
        actions[4]->trigger();
        QCOMPARE(selected, (std::vector<Uuid>{b, a}));
        QCOMPARE(newSessions, 1);
        QCOMPARE(quits, 1);

        // Filled again, nothing of the old menu is left.
        Tray::fillMenu(menu, trayMenuRows({}, AppLanguage::en), hooks);
        QCOMPARE(menu.actions().size(), 4);
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("No sessions"));
        QVERIFY(!menu.actions()[0]->isEnabled());
    }

    void theIconCarriesTheAttentionCount() {
        QCOMPARE(Tray::iconImage(0, 32), orvaneMarkImage(32));
        const QImage three = Tray::iconImage(3, 32);
        // A red badge at the top right, where the bare mark is clear or black.
        const QColor badge = three.pixelColor(27, 5);
        QVERIFY(badge.red() > 200 && badge.green() < 100);
        QVERIFY(three != Tray::iconImage(4, 32));
    }

    // Offscreen has no tray: nothing is shown and refresh does nothing.
    void noTrayNoIcon() {
        if (Tray::available()) QSKIP("this desktop has a tray");
        Tray tray(TrayHooks{});
        QVERIFY(!tray.isShown());
        tray.refresh();
    }
};

ORVANE_APP_TEST(TrayTest);
#include "tray_test.moc"
