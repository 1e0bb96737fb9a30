/*
 * Checks the menu bar: titles and their order, which shortcut runs which command, when commands
 * are enabled and how texts follow the language. The Fixture plays the program's part: AppMenus
 * asks it for the current MenuState through one hook and reports commands through another, which
 * collects them in ran. After changing the state or the language a test calls refresh() before it
 * looks at the menus. Shortcut tests first wait for the window to be active.
 */
#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "app/shell/app_menus.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

namespace {

struct Fixture {
    QMainWindow window;
    // A line edit takes keys itself, so the tests show both what the menus claim before the
    // focused widget and what they leave to it.
    QLineEdit* focus = new QLineEdit(&window);
    MenuState state;
    std::vector<MenuCommand> ran;
    // Comes last because it needs the window's menu bar and its hooks use state and ran: members
    // are built in the order of declaration and destroyed in reverse. The hooks capture this, so a
    // Fixture must stay where it was built.
    AppMenus menus{*window.menuBar(), MenuHooks{[this] { return state; }, [this](MenuCommand c) { ran.push_back(c); }}};

    Fixture() {
        window.setCentralWidget(focus);
        window.show();
        window.activateWindow();
        focus->setFocus();
    }
    QStringList titles(MenuPlace place) {
        QStringList out;
        // Separators are written as "---", which makes their places part of the comparison.
        for (QAction* a : menus.menu(place)->actions()) out << (a->isSeparator() ? QStringLiteral("---") : a->text());
        return out;
    }
};

}  // namespace

class AppMenusTest : public QObject {
    Q_OBJECT
private slots:
    // The German test leaves the global language changed; cleanup also runs after a failed check,
    // so the next test starts in English.
    void cleanup() { L10n::setLanguage(AppLanguage::en); }

    void menusInOrderWithTheirTitles() {
        Fixture f;
        QCOMPARE(f.menus.menu(MenuPlace::application)->title(), QStringLiteral("Orvane"));
        QCOMPARE(f.menus.menu(MenuPlace::file)->title(), QStringLiteral("File"));
        QCOMPARE(f.titles(MenuPlace::application),
                 (QStringList{"Settings…", "Welcome Tour", "---", "Quit Orvane"}));
        QCOMPARE(f.titles(MenuPlace::file), (QStringList{"New session", "New isolated task…", "Go to Session…",
                                                         "Find in Terminal…", "---", "Close Session"}));
        QCOMPARE(f.titles(MenuPlace::terminalView),
                 (QStringList{"Hide Sidebar", "---", "Zoom In", "Zoom Out", "Default Size", "---", "1 pane",
                              "2 columns", "2 rows", "1 + 2", "2×2 grid"}));
        // Without an update service there is no update item.
        QCOMPARE(f.menus.action(MenuCommand::checkForUpdates), nullptr);
    }

    // One run of the test below per row, with its own Fixture. The enums travel as int and are
    // cast back there.
    void shortcutsReachTheirCommand_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command");
        const int cs = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("new session") << int(Qt::Key_N) << cs << int(MenuCommand::newSession);
        QTest::newRow("quit") << int(Qt::Key_Q) << cs << int(MenuCommand::quit);
        QTest::newRow("palette") << int(Qt::Key_K) << cs << int(MenuCommand::goToSession);
        QTest::newRow("close") << int(Qt::Key_W) << cs << int(MenuCommand::closeSession);
        QTest::newRow("sidebar") << int(Qt::Key_B) << cs << int(MenuCommand::toggleSidebar);
        // Plus and equals share a key on a US layout, so with Shift held the event may carry
        // either code, and both must zoom in. Minus and underscore are the same case for zooming
        // out.
        QTest::newRow("zoom in as +") << int(Qt::Key_Plus) << cs << int(MenuCommand::zoomIn);
        QTest::newRow("zoom in as =") << int(Qt::Key_Equal) << cs << int(MenuCommand::zoomIn);
        QTest::newRow("zoom out as -") << int(Qt::Key_Minus) << cs << int(MenuCommand::zoomOut);
        QTest::newRow("zoom out as _") << int(Qt::Key_Underscore) << cs << int(MenuCommand::zoomOut);
        QTest::newRow("default size") << int(Qt::Key_0) << cs << int(MenuCommand::zoomReset);
        // The layouts use Ctrl+Alt and a digit; the grid is the fifth layout in the view menu,
        // hence 5.
        QTest::newRow("grid") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::AltModifier)
                              << int(MenuCommand::layoutGrid);
        QTest::newRow("settings") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << int(MenuCommand::settings);
    }
    void shortcutsReachTheirCommand() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        Fixture f;
        // Qt matches such shortcuts for the active window, so without this wait ran could stay
        // empty.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTest::keyClick(f.focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The whole list is compared, so a key that runs its command twice, or a second command as
        // well, fails too.
        QCOMPARE(f.ran, (std::vector<MenuCommand>{MenuCommand(command)}));
    }

    // The guarded commands do nothing while disabled, and follow the state.
    void enabledStatesAndTheSidebarTitle() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QVERIFY(!f.menus.action(MenuCommand::findInTerminal)->isEnabled());
        QVERIFY(!f.menus.action(MenuCommand::newIsolatedTask)->isEnabled());
        QTest::keyClick(f.focus, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(f.focus, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(f.ran, std::vector<MenuCommand>{});

        // Seen by the menus when refresh() reads it through the hook. Fields not named here keep
        // their defaults.
        f.state = {.hasSelectedProject = true, .hasSelectedSession = true, .sidebarHidden = true};
        f.menus.refresh();
        QTest::keyClick(f.focus, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(f.focus, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(f.ran, (std::vector<MenuCommand>{MenuCommand::findInTerminal, MenuCommand::newIsolatedTask}));
        // The item names what it will do next: Show while the sidebar is hidden, Hide in the
        // default state.
        QCOMPARE(f.menus.action(MenuCommand::toggleSidebar)->text(), QStringLiteral("Show Sidebar"));
    }

    // Plain Ctrl+key is no menu shortcut: it stays with the focused widget.
    void plainControlKeysAreNotTaken() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Several of these mean something to a shell's line editor, such as Ctrl+W to erase a word
        // and Ctrl+K to cut to the end of the line. A menu that took them would keep them from the
        // terminal.
        for (auto key : {Qt::Key_N, Qt::Key_W, Qt::Key_K, Qt::Key_F, Qt::Key_Q, Qt::Key_B, Qt::Key_1}) {
            QTest::keyClick(f.focus, key, Qt::ControlModifier);
        }
        QCOMPARE(f.ran, std::vector<MenuCommand>{});
    }

    void aLanguageChangeRetitlesAtOnce() {
        Fixture f;
        L10n::setLanguage(AppLanguage::de);
        f.menus.refresh();
        QCOMPARE(f.menus.menu(MenuPlace::file)->title(), QStringLiteral("Datei"));
        QCOMPARE(f.menus.menu(MenuPlace::application)->title(), QStringLiteral("Orvane"));
        QCOMPARE(f.menus.action(MenuCommand::closeSession)->text(),
                 QString::fromStdString(L10n::t(AppLanguage::de, "menu.closeSession")));
        // The comparison above looks up the same key on both sides and would still hold if the
        // lookup fell back to English, so the text must also differ from the English one.
        QVERIFY(f.menus.action(MenuCommand::closeSession)->text() != QStringLiteral("Close Session"));
    }

    void theUpdateItemWithAnUpdater() {
        QMainWindow window;
        bool canCheck = false;
        // The second hook is empty because this test triggers no command; the final true asks for
        // the update item.
        AppMenus menus(*window.menuBar(),
                       MenuHooks{[&] { return MenuState{.canCheckForUpdates = canCheck}; }, {}, true});
        // The same QAction is checked before and after refresh(), so refresh() has to update it in
        // place and not build a new one.
        QAction* check = menus.action(MenuCommand::checkForUpdates);
        QVERIFY(check != nullptr);
        QCOMPARE(check->text(), QStringLiteral("Check for Updates…"));
        QVERIFY(!check->isEnabled());
        canCheck = true;
        menus.refresh();
        QVERIFY(check->isEnabled());
    }
};

ORVANE_APP_TEST(AppMenusTest);
#include "app_menus_test.moc"
