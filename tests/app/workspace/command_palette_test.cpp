#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/sessions/session_controller.hpp"
#include "app/shell/app_menus.hpp"
#include "app/shell/main_view.hpp"
#include "app/store/app_store.hpp"
#include "app/workspace/command_palette.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::GraphRig;

// The palette over the real window: real shell sessions, the menu command.
class CommandPaletteTest : public QObject {
    Q_OBJECT

private slots:

    // A title with the room it needs shows whole, at any size; a longer one
    // is cut with an ellipsis.
    void titlesShowWholeWhenTheyFit() {
        for (int pixels = 9; pixels <= 24; ++pixels) {
            QFont font = QApplication::font();
            font.setPixelSize(pixels);
            font.setWeight(QFont::Medium);
            const QFontMetrics metrics(font);
            for (const QString& text : {QStringLiteral("Shell"), QStringLiteral("Service"), QStringLiteral("Claude Code")}) {
                QCOMPARE(textToFit(metrics, text, metrics.horizontalAdvance(text)), text);
                QCOMPARE(textToFit(metrics, text, 400), text);
            }
        }
        const QFontMetrics metrics(QApplication::font());
        const QString cut = textToFit(metrics, QStringLiteral("A rather long session title"), 60);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(cut) <= 60);
    }

    // Ctrl+Shift+K toggles it; each opening starts empty and focused; a
    // query that matches nothing keeps Return from doing anything; Return
    // chooses the first match, which the store selects; the backdrop closes.
    void openFilterChooseAndClose() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QVERIFY(rig.show());
        AppStore& store = rig.store();
        const Project web = *store.addProject(rig.folder("web"));
        const Project docs = *store.addProject(rig.folder("docs"));
        SessionController* api = store.startSession(SessionKind::shell, web, std::nullopt, "api");
        SessionController* notes = store.startSession(SessionKind::shell, docs, std::nullopt, "École notes");
        QCOMPARE(store.selectedSessionID(), std::optional(notes->id()));

        QAction* toggle = rig.graph->shell().menus().action(MenuCommand::goToSession);
        QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+K")));
        toggle->trigger();
        CommandPalette* palette = rig.root().commandPalette();
        QVERIFY(palette != nullptr);
        QTRY_VERIFY(palette->field()->hasFocus());
        QCOMPARE(palette->visibleSessionIDs(), (std::vector<Uuid>{api->id(), notes->id()}));
        // The pane's terminal does not take the keyboard back as the store
        // changes under the palette.
        store.renameProject(docs.id, "Docs");
        // The pane's focusing is queued: two turns of the loop run it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(palette->field()->hasFocus());

        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zzz"));
        QVERIFY(palette->visibleSessionIDs().empty());
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QVERIFY(rig.root().commandPalette() == palette);
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));
        QTRY_VERIFY(rig.root().commandPalette() == nullptr);

        toggle->trigger();
        palette = rig.root().commandPalette();
        QVERIFY(palette != nullptr);
        QCOMPARE(palette->field()->text(), QString());
        // Accents count, case does not; by project name too.
        QTest::keyClicks(palette->field(), QStringLiteral("eco"));
        QVERIFY(palette->visibleSessionIDs().empty());
        palette->field()->clear();
        QTest::keyClicks(palette->field(), QStringLiteral("ÉCO"));
        QCOMPARE(palette->visibleSessionIDs(), std::vector<Uuid>{notes->id()});
        palette->field()->clear();
        QTest::keyClicks(palette->field(), QStringLiteral("WEB"));
        QCOMPARE(palette->visibleSessionIDs(), std::vector<Uuid>{api->id()});
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QCOMPARE(store.selectedSessionID(), std::optional(api->id()));
        QCOMPARE(store.selectedProjectID(), std::optional(web.id));
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));

        // A second Ctrl+Shift+K closes it; so does a click beside the card.
        toggle->trigger();
        QVERIFY(rig.root().commandPalette() != nullptr);
        toggle->trigger();
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));
        toggle->trigger();
        palette = rig.root().commandPalette();
        QVERIFY(palette != nullptr);
        QCOMPARE(palette->geometry(), rig.root().rect());
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));

        // A click on a row chooses it.
        toggle->trigger();
        palette = rig.root().commandPalette();
        QAbstractButton* second = palette->rowButton(1);
        QVERIFY(second != nullptr);
        second->click();
        QCOMPARE(store.selectedSessionID(), std::optional(notes->id()));
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));
    }
};

ORVANE_APP_TEST(CommandPaletteTest);
#include "command_palette_test.moc"
