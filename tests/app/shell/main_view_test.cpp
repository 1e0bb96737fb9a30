#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/git/worktree_sheet.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/workspace/command_palette.hpp"
#include "app/workspace/launcher_sheet.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/workspace_view.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::GraphRig;
using Content = MainViewLayout::Content;

namespace {

void sendMouse(QWidget* w, QEvent::Type type, double globalX, Qt::MouseButtons buttons) {
    const QPointF local(4, 40);
    QMouseEvent e(type, local, QPointF(globalX, 40), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

QAbstractButton* button(QWidget* in, const char* name) {
    return in != nullptr ? in->findChild<QAbstractButton*>(QString::fromUtf8(name)) : nullptr;
}

}  // namespace

// The root view over the application's real graph: a real store with
// state.json in temporary folders, bash sessions, fake agents on PATH.
class MainViewTest : public QObject {
    Q_OBJECT

private slots:

    // The main road: no project → choose a folder → the launcher opens on
    // the signed-in agent → Return starts Claude in the project's pane.
    void firstProjectThenReturnStartsClaudeInThePane() {
        QTemporaryDir root;
        GraphRig rig(root, {.tools = true});
        orvane::testing::writeFakeAgent(rig.path("bin"), "claude");
        orvane::testing::writeFile(rig.path("home/.claude/.credentials.json"), "{}");
        QVERIFY(rig.show());
        QVERIFY(rig.toolsSettled());

        QCOMPARE(rig.root().content(), Content::emptyState);
        QAbstractButton* choose = button(rig.root().contentWidget(), "emptyStateAction");
        QVERIFY(choose != nullptr);
        QCOMPARE(choose->text(), QStringLiteral("Choose a folder…"));

        // Cancelled: nothing changes.
        choose->click();
        QCOMPARE(rig.chooserCalls, 1);
        QVERIFY(rig.store().projects().empty());
        QVERIFY(rig.root().launcher() == nullptr);

        const std::string web = rig.folder("web");
        rig.folders.push_back(web);
        choose->click();
        QCOMPARE(rig.store().projects().size(), 1u);
        const Project project = rig.store().projects().front();
        QCOMPARE(rig.store().selectedProjectID(), std::optional(project.id));
        LauncherSheet* launcher = rig.root().launcher();
        QVERIFY(launcher != nullptr);
        QTRY_VERIFY(launcher->isVisible());
        QCOMPARE(launcher->state().kind, SessionKind::claude);
        QCOMPARE(launcher->state().selectedProjectID, std::optional(project.id));
        QTRY_COMPARE(rig.root().content(), Content::workspace);

        // The sheet has the keyboard: Return goes where the user's would.
        QTRY_COMPARE(QApplication::activeWindow(), launcher);
        QVERIFY(QApplication::focusWidget() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(rig.store().sessions().size(), 1u);
        SessionController* session = rig.store().sessions().front();
        QCOMPARE(session->kind(), SessionKind::claude);
        QCOMPARE(session->command(), std::nullopt);
        QTRY_VERIFY(rig.root().launcher() == nullptr);
        QVERIFY(!rig.store().isPanelShown(AppStore::Panel::launcher));
        QCOMPARE(rig.store().pendingPane(), std::nullopt);
        QCOMPARE(rig.store().selectedSessionID(), std::optional(session->id()));
        QCOMPARE(rig.store().layoutForProject(project.id).leafIDs().size(), 1u);
        QVERIFY(rig.store().layoutForProject(project.id).leafIDOfSession(session->id()).has_value());
        // On screen: the pane hosts its terminal, where the fake agent runs.
        QTRY_VERIFY_WITH_TIMEOUT(orvane::testing::screenOf(*session).find("fake claude ready") != std::string::npos,
                                 20000);
        QTRY_VERIFY(TerminalHost::find(*session) != nullptr && TerminalHost::find(*session)->hostView() != nullptr);
        QVERIFY(rig.root().workspace()->isAncestorOf(TerminalHost::find(*session)->hostView()));
    }

    // The tools are probed at the first show; each activation of the
    // application reads the sign-ins again, so a login done elsewhere shows.
    void signInsAreReadAgainAtEachActivation() {
        QTemporaryDir root;
        GraphRig rig(root, {.tools = true});
        orvane::testing::writeFakeAgent(rig.path("bin"), "codex");
        QVERIFY(rig.show());
        QVERIFY(rig.toolsSettled());
        ToolsManager* tools = rig.graph->shell().tools();
        QVERIFY(tools->isInstalled(SessionKind::codex));
        QVERIFY(!tools->isConnected(SessionKind::codex));
        orvane::testing::writeFile(rig.path("home/.codex/auth.json"), "{}");
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY_WITH_TIMEOUT(tools->isConnected(SessionKind::codex), 20000);
    }

    // A shown panel replaces the workspace, first shown one first; its
    // terminals detach and run on, and come back with their screens when it
    // closes by Escape. Escape leaves a panel under the palette alone.
    // A language chosen in the settings reaches the sidebar at once.
    void aNewLanguageReachesTheSidebar() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QVERIFY(rig.show());
        QCOMPARE(rig.root().sidebar()->settingsButton()->toolTip(), QStringLiteral("App settings"));
        rig.graph->shell().settings()->setValue(QStringLiteral("appLanguage"), QStringLiteral("fr"));
        const QString french = QString::fromStdString(orvane::L10n::t(orvane::AppLanguage::fr, "sidebar.settings"));
        QVERIFY(french != QStringLiteral("App settings"));
        QCOMPARE(rig.root().sidebar()->settingsButton()->toolTip(), french);
        QVERIFY(rig.root().sidebar()->isVisible());
        rig.graph->shell().settings()->setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        QCOMPARE(rig.root().sidebar()->settingsButton()->toolTip(), QStringLiteral("App settings"));
    }

    void panelsReplaceTheWorkspaceAndEscapeClosesThem() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QPointer<QWidget> quotaView;
        rig.graph->window().panels().add(AppStore::Panel::quota, [&quotaView](QWidget* parent) {
            auto* view = new QWidget(parent);
            quotaView = view;
            return view;
        });
        QVERIFY(rig.show());
        AppStore& store = rig.store();
        const Project p = *store.addProject(rig.folder("api"));
        store.selectProject(p.id);
        SessionController* shell = store.startSession(SessionKind::shell, p, std::nullopt, "sh");
        QTRY_VERIFY(rig.root().workspace() != nullptr);
        TerminalHost& host = TerminalHost::of(*shell);
        QTRY_VERIFY(host.hostView() != nullptr);
        shell->typing().sendLine("echo marker-$((40+2))");
        QTRY_VERIFY_WITH_TIMEOUT(orvane::testing::screenOf(*shell).find("marker-42") != std::string::npos, 20000);

        store.setPanelShown(AppStore::Panel::cost, true);
        store.setPanelShown(AppStore::Panel::config, true);
        QCOMPARE(rig.root().content(), Content::config);
        QVERIFY(rig.root().workspace() == nullptr);
        auto* header = rig.root().contentWidget()->findChild<PanelHeader*>();
        QVERIFY(header != nullptr);
        QCOMPARE(header->titleLabel()->text(), QStringLiteral("Configuration"));
        QTRY_VERIFY(host.hostView() == nullptr);
        QVERIFY(shell->status() != SessionStatus::done);

        // The palette takes Escape for itself.
        store.setPanelShown(AppStore::Panel::palette, true);
        QVERIFY(rig.root().commandPalette() != nullptr);
        QTest::keyClick(rig.root().commandPalette()->field(), Qt::Key_Escape);
        QVERIFY(!store.isPanelShown(AppStore::Panel::palette));
        QVERIFY(store.isPanelShown(AppStore::Panel::config));

        QTest::keyClick(&rig.graph->window(), Qt::Key_Escape);
        QVERIFY(!store.isOverlayShown());
        QCOMPARE(rig.root().content(), Content::workspace);
        QTRY_VERIFY(host.hostView() != nullptr);
        QVERIFY(rig.root().workspace()->isAncestorOf(host.hostView()));
        QVERIFY(orvane::testing::screenOf(*shell).find("marker-42") != std::string::npos);

        // A registered panel is built when shown and goes when closed; its
        // close button closes every panel.
        store.setPanelShown(AppStore::Panel::quota, true);
        QVERIFY(quotaView != nullptr);
        QCOMPARE(rig.root().contentWidget(), quotaView.data());
        store.closeOverlays();
        QTRY_VERIFY(quotaView == nullptr);
        store.setPanelShown(AppStore::Panel::history, true);
        auto* close = rig.root().contentWidget()->findChild<PanelHeader*>()->closeButton();
        close->click();
        QVERIFY(!store.isOverlayShown());
    }

    // Drags clamp to 245…520 and are handed over once, at the release; the
    // toggle follows the width and the hidden sidebar, as do the window's
    // smallest size and the project bar's room for the toggle.
    void dividerToggleAndMinimumSize() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QVERIFY(rig.show());
        MainView& view = rig.root();
        QSignalSpy committed(&view, &MainView::sidebarWidthCommitted);
        QCOMPARE(view.sidebarWidth(), 245.0);
        QCOMPARE(view.divider()->width(), 9);
        QCOMPARE(view.divider()->x(), 245);

        SidebarDivider* divider = view.divider();
        sendMouse(divider, QEvent::MouseButtonPress, 500, Qt::LeftButton);
        sendMouse(divider, QEvent::MouseMove, 200, Qt::LeftButton);
        QCOMPARE(view.sidebarWidth(), 245.0);
        sendMouse(divider, QEvent::MouseMove, 1500, Qt::LeftButton);
        QCOMPARE(view.sidebarWidth(), 520.0);
        sendMouse(divider, QEvent::MouseMove, 555, Qt::LeftButton);
        QCOMPARE(view.sidebarWidth(), 300.0);
        QCOMPARE(view.sidebar()->width(), 300);
        QCOMPARE(committed.count(), 0);
        QCOMPARE(view.sidebarToggle()->x(), 256);
        sendMouse(divider, QEvent::MouseButtonRelease, 555, Qt::NoButton);
        QCOMPARE(committed.count(), 1);
        QCOMPARE(committed.front().front().toDouble(), 300.0);
        QCOMPARE(view.column()->x(), 309);
        QCOMPARE(view.sidebarToggle()->toolTip(), QStringLiteral("Hide Sidebar (Ctrl+Shift+B)"));
        QCOMPARE(rig.graph->window().minimumWidth(), 900);
        QCOMPARE(rig.graph->window().minimumHeight(), 560);

        AppStore& store = rig.store();
        const Project p = *store.addProject(rig.folder("web"));
        store.selectProject(p.id);
        QVERIFY(view.workspace() != nullptr);
        view.sidebarToggle()->click();
        QVERIFY(store.sidebarHidden());
        QVERIFY(!view.sidebar()->isVisible());
        QCOMPARE(view.sidebarToggle()->x(), 78);
        QCOMPARE(view.sidebarToggle()->toolTip(), QStringLiteral("Show Sidebar (Ctrl+Shift+B)"));
        QCOMPARE(view.column()->x(), 0);
        QCOMPARE(rig.graph->window().minimumWidth(), 620);
        QCOMPARE(view.workspace()->bar()->layout()->contentsMargins().left(), 118);
        // The width comes back as it was.
        view.sidebarToggle()->click();
        QCOMPARE(view.sidebar()->width(), 300);
        QCOMPARE(view.workspace()->bar()->layout()->contentsMargins().left(), 12);
    }

    // Projects but none selected: "New session" opens the launcher, which
    // Escape closes.
    void emptyStateWithProjects() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QVERIFY(rig.show());
        AppStore& store = rig.store();
        const std::string web = rig.folder("web");
        const Project p = *store.addProject(web);
        QCOMPARE(rig.root().content(), Content::emptyState);
        QAbstractButton* action = button(rig.root().contentWidget(), "emptyStateAction");
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("New session"));
        action->click();
        QVERIFY(rig.root().launcher() != nullptr);
        // No project selected: the first is the default.
        QCOMPARE(rig.root().launcher()->state().selectedProjectID, std::optional(p.id));
        QTRY_VERIFY(rig.root().launcher()->isVisible());
        QTest::keyClick(rig.root().launcher(), Qt::Key_Escape);
        QTRY_VERIFY(rig.root().launcher() == nullptr);
        QVERIFY(!store.isPanelShown(AppStore::Panel::launcher));
        QVERIFY(store.sessions().empty());

    }

    // The new-task sheet is built for the selected project; without one it
    // is empty. Closing it clears the flag.
    void worktreeSheetFollowsTheSelectedProject() {
        QTemporaryDir root;
        GraphRig rig(root, {});
        QVERIFY(rig.show());
        AppStore& store = rig.store();
        const Project p = *store.addProject(rig.folder("api"));
        store.setPanelShown(AppStore::Panel::worktree, true);
        QVERIFY(rig.root().worktreeSheet() != nullptr);
        QVERIFY(qobject_cast<WorktreeSheet*>(rig.root().worktreeSheet()) == nullptr);
        store.setPanelShown(AppStore::Panel::worktree, false);
        QTRY_VERIFY(rig.root().worktreeSheet() == nullptr);
        store.selectProject(p.id);
        store.setPanelShown(AppStore::Panel::worktree, true);
        auto* sheet = qobject_cast<WorktreeSheet*>(rig.root().worktreeSheet());
        QVERIFY(sheet != nullptr);
        QCOMPARE(sheet->size(), QSize(540, 520));
        sheet->cancelButton()->click();
        QTRY_VERIFY(!store.isPanelShown(AppStore::Panel::worktree));
    }

    // The second start paints its window before it starts the saved
    // sessions, and starts them right after, in their panes.
    void theWindowPaintsBeforeTheSessionsRestore() {
        QTemporaryDir root;
        {
            GraphRig rig(root, {});
            QVERIFY(rig.show());
            const Project p = *rig.store().addProject(rig.folder("web"));
            rig.store().startSession(SessionKind::shell, p, std::nullopt, "one");
            rig.store().startSession(SessionKind::shell, p, std::nullopt, "two");
            rig.store().prepareForTermination();
        }
        GraphRig rig(root, {});
        QVERIFY(rig.store().sessions().empty());
        struct FirstPaint : QObject {
            AppStore* store = nullptr;
            std::optional<std::size_t> sessions;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && !sessions) sessions = store->sessions().size();
                return false;
            }
        } paint;
        paint.store = &rig.store();
        rig.graph->window().installEventFilter(&paint);
        QVERIFY(rig.show());
        QTRY_VERIFY(paint.sessions.has_value());
        QCOMPARE(*paint.sessions, std::size_t{0});
        QTRY_COMPARE(rig.store().sessions().size(), std::size_t{2});
        const Uuid projectID = rig.store().projects().front().id;
        QCOMPARE(rig.store().layoutForProject(projectID).sessionIDs().size(), std::size_t{2});
        rig.graph->window().removeEventFilter(&paint);
    }

    // A first start shows the tour; finishing it stores 12, and the next
    // start shows nothing; a stored 11 shows it again. While it is up,
    // Escape leaves the panels alone.
    void tourShowsUntilFinished() {
        QTemporaryDir root;
        {
            GraphRig rig(root, {.tourSeen = std::nullopt});
            QVERIFY(rig.show());
            QTRY_VERIFY(rig.root().tour() != nullptr);
            QVERIFY(rig.store().isPanelShown(AppStore::Panel::welcome));
            rig.store().setPanelShown(AppStore::Panel::cost, true);
            // A click on the backdrop ends nothing; on the last page, where
            // the tour has no Skip, Escape does nothing, to the panels either.
            QCOMPARE(rig.root().tour()->navigation().step, 0);
            QTest::mouseClick(rig.root().tour(), Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(rig.root().tour() != nullptr);
            rig.root().tour()->goTo(12);
            QTest::keyClick(&rig.graph->window(), Qt::Key_Escape);
            QVERIFY(rig.root().tour() != nullptr);
            QVERIFY(rig.store().isPanelShown(AppStore::Panel::cost));
            QTest::keyClick(&rig.graph->window(), Qt::Key_Return);
            QVERIFY(rig.root().tour() == nullptr);
            QVERIFY(!rig.store().isPanelShown(AppStore::Panel::welcome));
            QCOMPARE(rig.graph->settings().intValue(QStringLiteral("welcomeTourSeen")), std::optional<qint64>(12));
            // The menu opens it again at page 0; again while open, it stays.
            rig.graph->shell().runMenuCommand(MenuCommand::tour);
            QVERIFY(rig.root().tour() != nullptr);
            QCOMPARE(rig.root().tour()->navigation().step, 0);
            rig.root().tour()->goTo(3);
            rig.graph->shell().runMenuCommand(MenuCommand::tour);
            QCOMPARE(rig.root().tour()->navigation().step, 3);
            // Its own Escape ends it before the last page, and stores 12.
            rig.graph->settings().setValue(QStringLiteral("welcomeTourSeen"), qint64(3));
            QTest::keyClick(&rig.graph->window(), Qt::Key_Escape);
            QVERIFY(rig.root().tour() == nullptr);
            QVERIFY(rig.store().isPanelShown(AppStore::Panel::cost));
            QCOMPARE(rig.graph->settings().intValue(QStringLiteral("welcomeTourSeen")), std::optional<qint64>(12));
            QCOMPARE(rig.graph->settings().intValue(QStringLiteral("welcomeTourSeen")), std::optional<qint64>(12));
        }
        {
            SettingsStore settings(root.filePath(QStringLiteral("config/Orvane/settings.json")).toStdString());
            QCOMPARE(settings.intValue(QStringLiteral("welcomeTourSeen")), std::optional<qint64>(12));
        }
        for (const std::optional<qint64> seen : {std::optional<qint64>(12), std::optional<qint64>(11)}) {
            QTemporaryDir again;
            GraphRig rig(again, {.tourSeen = seen});
            QVERIFY(rig.show());
            QCoreApplication::processEvents();
            QCOMPARE(rig.root().tour() != nullptr, *seen == 11);
        }
    }
};

ORVANE_APP_TEST(MainViewTest);
#include "main_view_test.moc"
