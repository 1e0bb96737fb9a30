#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/git/worktree_sheet.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/main_view.hpp"
#include "app/store/app_store.hpp"
#include "app/workspace/launcher_sheet.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/workspace_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::GraphRig;

namespace {

QStringList texts(const std::vector<QAbstractButton*>& buttons) {
    QStringList out;
    for (QAbstractButton* b : buttons) out << b->text();
    return out;
}

}  // namespace

// The launcher over the real window and tools manager: fake claude (signed
// in) and codex (not signed in) on the test PATH, no gemini.
class LauncherSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GraphRig> makeRig(const QTemporaryDir& root) {
        auto rig = std::make_unique<GraphRig>(root, GraphRig::Options{.tools = true});
        orvane::testing::writeFakeAgent(rig->path("bin"), "claude");
        orvane::testing::writeFakeAgent(rig->path("bin"), "codex");
        orvane::testing::writeFile(rig->path("home/.claude/.credentials.json"), "{}");
        if (!rig->show() || !rig->toolsSettled()) return nullptr;
        return rig;
    }

    static LauncherSheet* open(GraphRig& rig) {
        rig.store().setPanelShown(AppStore::Panel::launcher, true);
        LauncherSheet* sheet = rig.root().launcher();
        if (sheet != nullptr && !QTest::qWaitForWindowExposed(sheet)) return nullptr;
        return sheet;
    }

private slots:

    // Without a project: "Add a project first" and the labelled add button;
    // adding a folder twice finds the project the first time made.
    void withoutAProjectTheSheetAsksForOne() {
        QTemporaryDir root;
        auto rig = makeRig(root);
        QVERIFY(rig);
        LauncherSheet* sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        QCOMPARE(sheet->messageLabel()->text(), QStringLiteral("Add a project first"));
        QVERIFY(!sheet->launchButton()->isEnabled());
        QCOMPARE(sheet->addFolderButton()->text(), QStringLiteral("Choose a project folder…"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QVERIFY(rig->store().sessions().empty());
        QVERIFY(rig->root().launcher() == sheet);

        const std::string web = rig->folder("web");
        rig->folders = {web, web};
        sheet->addFolderButton()->click();
        QCOMPARE(rig->store().projects().size(), 1u);
        const Uuid id = rig->store().projects().front().id;
        QCOMPARE(sheet->state().selectedProjectID, std::optional(id));
        QCOMPARE(texts(sheet->projectChips()), QStringList{QStringLiteral("web")});
        QCOMPARE(sheet->addFolderButton()->text(), QString());
        sheet->addFolderButton()->click();
        QCOMPARE(rig->store().projects().size(), 1u);
        QCOMPARE(sheet->messageLabel()->text(), QStringLiteral("Enter launch   Esc cancel"));
        QVERIFY(sheet->launchButton()->isEnabled());
    }

    // The project chips follow the projects in place: a rename, a recolour
    // or a move keeps each chip (and what it shows follows); an added
    // project adds one, a removed one drops its own.
    void projectChipsUpdateInPlace() {
        QTemporaryDir root;
        auto rig = makeRig(root);
        QVERIFY(rig);
        AppStore& store = rig->store();
        const Project web = *store.addProject(rig->folder("web"));
        const Project api = *store.addProject(rig->folder("api"));
        LauncherSheet* sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        const std::vector<QAbstractButton*> chips = sheet->projectChips();
        QCOMPARE(texts(chips), (QStringList{QStringLiteral("web"), QStringLiteral("api")}));

        store.renameProject(web.id, "site");
        store.setProjectColorIndex(api.id, 7);
        store.moveProject(api.id, web.id);
        QCOMPARE(texts(sheet->projectChips()), (QStringList{QStringLiteral("api"), QStringLiteral("site")}));
        QCOMPARE(sheet->projectChips(), (std::vector<QAbstractButton*>{chips[1], chips[0]}));

        const Project docs = *store.addProject(rig->folder("docs"));
        store.removeProject(api.id);
        QCOMPARE(texts(sheet->projectChips()), (QStringList{QStringLiteral("site"), QStringLiteral("docs")}));
        QCOMPARE(sheet->projectChips().front(), chips[0]);
        sheet->projectChips().back()->click();
        QCOMPARE(sheet->state().selectedProjectID, std::optional(docs.id));
    }

    // Kinds: the signed-in agent, then shell and service; codex waits to be
    // connected, collapsed; its chip starts "codex login" titled "Connect
    // Codex" and closes the sheet.
    void kindsSignInsAndConnect() {
        QTemporaryDir root;
        auto rig = makeRig(root);
        QVERIFY(rig);
        AppStore& store = rig->store();
        const Project web = *store.addProject(rig->folder("web"));
        LauncherSheet* sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        QCOMPARE(texts(sheet->kindCards()),
                 (QStringList{QStringLiteral("Claude Code"), QStringLiteral("Shell"), QStringLiteral("Service")}));
        QCOMPARE(sheet->state().kind, SessionKind::claude);
        QVERIFY(sheet->noAgentLabel()->isHidden());
        QVERIFY(sheet->connectSection()->isVisible());
        QCOMPARE(sheet->connectToggle()->text(), QStringLiteral("TO CONNECT (1)"));
        // The toggle leads its row, at the sheet's margin.
        QCOMPARE(sheet->connectToggle()->x(), 0);
        QCOMPARE(sheet->connectToggle()->mapTo(sheet, QPoint(0, 0)).x(), sheet->layout()->contentsMargins().left());
        QVERIFY(sheet->connectChips().empty() || !sheet->connectChips().front()->isVisible());
        sheet->connectToggle()->click();
        QCOMPARE(sheet->connectChips().size(), 1u);
        QTRY_VERIFY(sheet->connectChips().front()->isVisible());
        sheet->connectChips().front()->click();
        QCOMPARE(store.sessions().size(), 1u);
        SessionController* login = store.sessions().front();
        QCOMPARE(login->kind(), SessionKind::codex);
        QCOMPARE(login->command(), std::optional<std::string>("codex login"));
        QCOMPARE(login->displayTitle(), std::string("Connect Codex"));
        QCOMPARE(login->projectID(), web.id);
        QTRY_VERIFY(rig->root().launcher() == nullptr);

        // The next opening starts collapsed again.
        sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        QVERIFY(sheet->connectChips().empty() || !sheet->connectChips().front()->isVisible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(rig->root().launcher() == nullptr);
    }

    // With no agent found the launcher says how to install one, and the task
    // sheet offers a shell, names the missing agents and makes nothing for
    // an agent that cannot start.
    void withoutAnAgentTheSheetsSaySo() {
        QTemporaryDir root;
        GraphRig rig(root, GraphRig::Options{.tools = true});
        QVERIFY(rig.show() && rig.toolsSettled());
        AppStore& store = rig.store();
        const Project web = *store.addProject(rig.folder("web"));
        store.selectProject(web.id);
        LauncherSheet* sheet = open(rig);
        QVERIFY(sheet != nullptr);
        QCOMPARE(texts(sheet->kindCards()), (QStringList{QStringLiteral("Shell"), QStringLiteral("Service")}));
        QVERIFY(sheet->noAgentLabel()->isVisible());
        QCOMPARE(sheet->noAgentLabel()->text(),
                 QStringLiteral("No agent found. Install one with npm, for example: npm install -g @anthropic-ai/claude-code"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(rig.root().launcher() == nullptr);

        store.setPanelShown(AppStore::Panel::worktree, true);
        auto* task = qobject_cast<WorktreeSheet*>(rig.root().worktreeSheet());
        QVERIFY(task != nullptr);
        QStringList shown;
        for (QToolButton* chip : task->agentChips()) {
            if (!chip->isHidden()) shown << chip->text();
        }
        QCOMPARE(shown, QStringList{QStringLiteral("Shell")});
        QCOMPARE(task->kind(), SessionKind::shell);
        QCOMPARE(task->missingLabel()->text(), QStringLiteral("Not installed: Claude Code, Codex, Gemini"));
        store.setPanelShown(AppStore::Panel::worktree, false);
    }

    // A service needs its command (blanks count, passed as typed) and puts
    // the caret there; a name is passed untrimmed; a launch from an empty
    // pane lands in that pane, and however the sheet closes the pending pane
    // goes with it.
    void serviceCommandTitleAndPendingPane() {
        QTemporaryDir root;
        auto rig = makeRig(root);
        QVERIFY(rig);
        AppStore& store = rig->store();
        const Project web = *store.addProject(rig->folder("web"));
        store.selectProject(web.id);
        store.applyLayout(PaneNode::twoColumns(), web.id);
        const auto leaves = store.layoutForProject(web.id).leafIDs();
        QCOMPARE(leaves.size(), 2u);

        store.setPendingPane(AppStore::PendingPane{web.id, leaves[1]});
        LauncherSheet* sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(rig->root().launcher() == nullptr);
        QCOMPARE(store.pendingPane(), std::nullopt);

        // A click on the empty pane opens the launcher for that pane.
        PaneView* emptyPane = nullptr;
        QTRY_VERIFY(rig->root().workspace() != nullptr);
        for (PaneView* pane : rig->root().workspace()->findChildren<PaneView*>()) {
            if (pane->leafID() == leaves[1]) emptyPane = pane;
        }
        QVERIFY(emptyPane != nullptr);
        QTest::mouseClick(emptyPane, Qt::LeftButton, {}, emptyPane->rect().center());
        QCOMPARE(store.pendingPane(), std::optional(AppStore::PendingPane{web.id, leaves[1]}));
        sheet = rig->root().launcher();
        QVERIFY(sheet != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!sheet->commandSection()->isVisible());
        sheet->kindCards().back()->click();
        QCOMPARE(sheet->state().kind, SessionKind::service);
        QVERIFY(sheet->commandSection()->isVisible());
        QTRY_VERIFY(sheet->commandField()->hasFocus());
        QCOMPARE(sheet->messageLabel()->text(), QStringLiteral("Enter the command to run"));
        QVERIFY(!sheet->launchButton()->isEnabled());
        QTest::keyClicks(sheet->commandField(), QStringLiteral("  "));
        QVERIFY(sheet->launchButton()->isEnabled());
        QTest::keyClicks(sheet->nameField(), QStringLiteral(" dev "));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QCOMPARE(store.sessions().size(), 1u);
        SessionController* service = store.sessions().front();
        QCOMPARE(service->kind(), SessionKind::service);
        QCOMPARE(service->command(), std::optional<std::string>("  "));
        QCOMPARE(service->displayTitle(), std::string(" dev "));
        QCOMPARE(store.layoutForProject(web.id).sessionIDOfLeaf(leaves[1]), std::optional(service->id()));
        QTRY_VERIFY(rig->root().launcher() == nullptr);
        QCOMPARE(store.pendingPane(), std::nullopt);

        // Back to an agent: the typed command stays in the state but is not passed.
        sheet = open(*rig);
        QVERIFY(sheet != nullptr);
        sheet->kindCards().back()->click();
        QTest::keyClicks(sheet->commandField(), QStringLiteral("npm run dev"));
        sheet->kindCards().front()->click();
        QCOMPARE(sheet->state().customCommand, std::string("npm run dev"));
        QVERIFY(!sheet->commandSection()->isVisible());
        sheet->launchButton()->click();
        QCOMPARE(store.sessions().size(), 2u);
        QCOMPARE(store.sessions().back()->kind(), SessionKind::claude);
        QCOMPARE(store.sessions().back()->command(), std::nullopt);
    }
};

ORVANE_APP_TEST(LauncherSheetTest);
#include "launcher_sheet_test.moc"
