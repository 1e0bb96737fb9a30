/*
 * Runs the workspace view on a real store in a temporary home and checks that clicks, menu actions
 * and drags reach the store, and that changes in the store reach the widgets. The tests share one
 * home folder, and the state file is removed before each of them, so no saved project or template
 * carries over. In most tests the store is made before the view that refers to it and so outlives
 * it; the last test turns this round and lets the store go first. Where the saved file matters,
 * pending saves are flushed before it is read.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/git/worktree_service.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/main_window.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/workspace/pane_tree_view.hpp"
#include "app/workspace/split_container.hpp"
#include "app/workspace/workspace_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// Takes the first action with exactly this text, so of two equal names the upper one wins; null
// when there is none.
QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions()) {
        if (a->text() == title) return a;
    }
    return nullptr;
}

// Separators are left out, so a position in this list need not be the same position in the menu's
// actions.
QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) out << a->text();
    }
    return out;
}

}  // namespace

class WorkspaceViewTest : public QObject {
    Q_OBJECT
private:
    // Filled in initTestCase and emptied in cleanupTestCase; the helpers below dereference it
    // unchecked and may only be used in between.
    std::optional<orvane::testing::TemporaryHome> home_;

    QString path(const char* name) const { return home_->path(name); }
    // Creates the folder if needed before giving its path, so a project can be added on it at
    // once.
    std::string folder(const char* name) const {
        QDir().mkpath(path(name));
        return path(name).toStdString();
    }
    QString stateFile() const { return path("data/Orvane/state.json"); }

    // Every store made here uses the same data folder. The application counts as inactive, and
    // neither the login environment nor the real application state is used, so results do not hang
    // on the desktop the tests run on.
    std::unique_ptr<AppStore> makeStore() {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

    // What is on disk once every save asked for is written.
    QJsonObject readState(AppStore& store) const {
        store.flushSaves();
        return orvane::testing::readJsonObject(stateFile());
    }

private slots:
    void initTestCase() {
        home_.emplace();
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
        // without a valid home.
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }
    // Qt Test calls this before each test function. Removing a file that is not there just returns
    // false, which is fine for the first one.
    void init() { QFile::remove(stateFile()); }

    // Drawn before it has a layout, the project's one pane is stored, so it
    // keeps its id (and widget) across redraws; the pane area is written on
    // the first show and on every resize.
    void storesItsPaneAndItsPaneArea() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("shop"));
        // Adding a project stores no layout; building the view below is what does.
        QVERIFY(!store->layouts().contains(p.id));
        WorktreeService worktrees;
        WorkspaceView view(*store, p.id, worktrees);
        QVERIFY(store->layouts().contains(p.id));
        const Uuid leaf = store->layoutForProject(p.id).id();
        QWidget* pane = view.tree()->widgetOf(leaf);
        QVERIFY(pane);
        store->renameProject(p.id, "Shop");
        // The same pointer, not merely an equal pane: a new widget for the same leaf would lose
        // what the old one held.
        QCOMPARE(view.tree()->widgetOf(leaf), pane);
        QCOMPARE(view.bar()->projectButton()->text(), QStringLiteral("Shop"));

        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto area = store->paneArea();
        QCOMPARE(area.width, view.tree()->width());
        QCOMPARE(area.height, view.tree()->height());
        // The tree is 12 px narrower than the view: 1100 gives 1088 here, and 1300 gives 1288
        // after the resize below.
        QCOMPARE(view.tree()->width(), 1100 - 12);
        view.resize(1300, 700);
        QTRY_COMPARE(store->paneArea().width, 1300.0 - 12);
    }

    // The presets fill their panes with the live sessions in store order;
    // an ended session is placed nowhere.
    void presetsPlaceTheLiveSessions() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("grid"));
        auto* a = store->startSession(SessionKind::shell, p, std::nullopt, "a");
        // Started between a and b on purpose: if a preset counted ended sessions, b and c would
        // each land one pane too late.
        auto* ended = store->startSession(SessionKind::service, p, std::string("exit 0"), "ended");
        auto* b = store->startSession(SessionKind::shell, p, std::nullopt, "b");
        auto* c = store->startSession(SessionKind::shell, p, std::nullopt, "c");
        // The exit is noticed through the event loop, so the test waits for it; either final state
        // counts as ended.
        QTRY_VERIFY(ended->status().which() == SessionStatus::Case::done || ended->status().which() == SessionStatus::Case::failed);
        WorktreeService worktrees;
        WorkspaceView view(*store, p.id, worktrees);
        view.resize(1200, 800);
        view.show();

        // This preset has four panes for three live sessions: a, b and c fill the first three
        // leaves in order, the fourth stays empty, and the first leaf gets the focus.
        QTest::mouseClick(view.bar()->presetButtons()[4], Qt::LeftButton);
        const PaneNode grid = store->layoutForProject(p.id);
        const auto leaves = grid.leafIDs();
        QCOMPARE(leaves.size(), std::size_t{4});
        QCOMPARE(grid.sessionIDOfLeaf(leaves[0]), std::optional(a->id()));
        QCOMPARE(grid.sessionIDOfLeaf(leaves[1]), std::optional(b->id()));
        QCOMPARE(grid.sessionIDOfLeaf(leaves[2]), std::optional(c->id()));
        QCOMPARE(grid.sessionIDOfLeaf(leaves[3]), std::nullopt);
        QCOMPARE(store->focusedLeafOfProject(p.id), std::optional(leaves[0]));
        for (const auto& leaf : leaves) QVERIFY(view.tree()->widgetOf(leaf));

        // Fewer panes than sessions: two columns take a and b and leave c without a pane, and the
        // single pane after that keeps only a.
        QTest::mouseClick(view.bar()->presetButtons()[1], Qt::LeftButton);
        const PaneNode columns = store->layoutForProject(p.id);
        QCOMPARE(columns.sessionIDs(), (std::vector{a->id(), b->id()}));
        QTest::mouseClick(view.bar()->presetButtons()[0], Qt::LeftButton);
        QCOMPARE(store->layoutForProject(p.id).sessionIDs(), (std::vector{a->id()}));
    }

    // Save under the name the prompt gives (spaces are a name; empty or
    // Cancel saves nothing); equal names are both listed, to apply and to
    // delete.
    void templateMenuSavesAppliesAndDeletes() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("tpl"));
        WorktreeService worktrees;
        WorkspaceView view(*store, p.id, worktrees);
        std::optional<QString> answer;
        // Stands in for the dialog, which would wait for a user. It captures the answer by
        // reference, so each later assignment decides what the next save is told.
        view.bar()->setNamePrompt([&](QWidget*) { return answer; });
        store->applyLayout(PaneNode::onePlusTwo(), p.id);

        QMenu* menu = view.bar()->templateMenu();
        // Without templates the save action is the only titled entry.
        QCOMPARE(titles(menu).size(), 1);
        QAction* save = menu->actions().front();
        // No value stands for Cancel, an empty string for a prompt confirmed without a name.
        for (const std::optional<QString>& typed : {std::optional<QString>(), std::optional(QString())}) {
            answer = typed;
            save->trigger();
            QVERIFY(store->templates().empty());
        }
        answer = QStringLiteral("  ");
        // The menu is asked for again before each trigger, so no action pointer is kept across a
        // save that changes its entries.
        view.bar()->templateMenu()->actions().front()->trigger();
        view.bar()->templateMenu()->actions().front()->trigger();
        QCOMPARE(store->templates().size(), std::size_t{2});
        QCOMPARE(store->templates()[0].name, std::string("  "));
        QCOMPARE(readState(*store).value(QStringLiteral("templates")).toArray().size(), 2);

        menu = view.bar()->templateMenu();
        QCOMPARE(titles(menu).count(QStringLiteral("  ")), 2);
        // Moves to a layout with two leaves first, so the three leaves found below can only have
        // come from the template saved from onePlusTwo.
        store->applyLayout(PaneNode::twoRows(), p.id);
        actionTitled(menu, QStringLiteral("  "))->trigger();
        QCOMPARE(store->layoutForProject(p.id).leafIDs().size(), std::size_t{3});

        // The last entry opens the submenu for deleting, which lists the same two names again.
        QMenu* remove = menu->actions().back()->menu();
        QVERIFY(remove);
        QCOMPARE(titles(remove).size(), 2);
        // Both names are equal, so only the id can tell which template is left after the first is
        // removed.
        const Uuid kept = store->templates()[1].id;
        remove->actions().front()->trigger();
        QCOMPARE(store->templates().size(), std::size_t{1});
        QCOMPARE(store->templates()[0].id, kept);
    }

    void barShowsGutterBranchBadgeAndOpensTheLauncher() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("bar"));
        WorktreeService worktrees;
        WorkspaceView view(*store, p.id, worktrees);
        // A gutter of 80 gives a left margin of 80, not 92: it takes the place of the usual 12 px
        // and is not added to them.
        for (auto [gutter, padding] : {std::pair{0.0, 12}, std::pair{80.0, 80}}) {
            view.bar()->setTitlebarGutter(gutter);
            QCOMPARE(view.bar()->layout()->contentsMargins().left(), padding);
        }
        view.show();
        QVERIFY(!view.bar()->branchLabel()->isVisible());  // a plain folder has no branch
        QVERIFY(view.bar()->worktreeButton()->text().isEmpty());
        view.bar()->setWorktreeCount(3);
        QCOMPARE(view.bar()->worktreeButton()->text(), QStringLiteral("3"));

        // The project's colour square stands 8 px from its name.
        QToolButton* name = view.bar()->projectButton();
        // The search for ink below goes by lightness, so the background is made black whatever
        // theme the desktop has.
        QPalette dark = name->palette();
        dark.setColor(QPalette::Window, Qt::black);
        name->setPalette(dark);
        const QImage shot = name->grab().toImage();
        const QRgb square = qColor(color(p)).rgb();
        // Minus one means not found; both are checked before the gap is worked out.
        int squareRight = -1;
        int textLeft = -1;
        // Goes column by column from the left. The square's right edge is the last column with its
        // exact colour, and the text starts at the first bright column after it; the column next
        // to the square is passed over, as a blended edge could pass for ink.
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                if (c.rgb() == square) squareRight = x;
                // The name's ink: bright, unlike the square and the background.
                if (textLeft < 0 && squareRight >= 0 && x > squareRight + 1 && c.lightness() > 120) textLeft = x;
            }
        }
        QVERIFY(squareRight >= 0 && textLeft >= 0);
        // Counts the columns strictly between the two: a square ending at column 19 and ink
        // starting at 28 leave 28 - 19 - 1 = 8.
        const int gap = textLeft - squareRight - 1;
        // One pixel either way is allowed, since a letter's ink need not begin exactly where its
        // box does.
        QVERIFY2(gap >= 7 && gap <= 9, qPrintable(QString::number(gap)));

        // Set first so that the click has a pending pane to drop before it opens the launcher.
        store->setPendingPane(AppStore::PendingPane{p.id, Uuid::random()});
        QTest::mouseClick(view.bar()->newSessionButton(), Qt::LeftButton);
        QVERIFY(!store->pendingPane());
        QVERIFY(store->isPanelShown(AppStore::Panel::launcher));
    }

    // A drag through the workspace reaches the store and state.json once, at
    // the release.
    void aDividerDragIsSavedOnceAtRelease() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("drag"));
        WorktreeService worktrees;
        WorkspaceView view(*store, p.id, worktrees);
        // Less the 12 px around it the tree is 1005 px wide, of which the two panes share 1000
        // beside the divider. A drag of 50 px is then exactly 0.05 of the whole.
        view.resize(1005 + 12, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        store->applyLayout(PaneNode::twoColumns(), p.id);
        const Uuid splitID = store->layoutForProject(p.id).id();
        auto* container = view.tree()->containerOf(splitID);
        QVERIFY(container);
        // Made after the layout is applied, so that only saves caused by the drag are counted.
        QSignalSpy saves(store.get(), &AppStore::saved);
        SplitDivider* handle = container->dividers()[0];
        // The drag is reckoned in global coordinates, because the handle may move under the
        // pointer; each event maps the point back into the handle as it then stands.
        const QPointF start = handle->mapToGlobal(QPointF(handle->rect().center()));
        // Sent straight to the handle and handled before the call returns, so the checks in
        // between need no waiting.
        auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
            QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // While the button is down the store must not hear of the drag: no save, and the fractions
        // stay 0.5 and 0.5.
        for (double t : {10.0, 30.0, 50.0}) send(QEvent::MouseMove, start + QPointF(t, 0), Qt::LeftButton);
        QCOMPARE(saves.count(), 0);
        QCOMPARE(store->layoutForProject(p.id).asSplit()->fractions, (std::vector{0.5, 0.5}));
        // For a release Qt reports the buttons still held afterwards, hence none.
        send(QEvent::MouseButtonRelease, start + QPointF(50, 0), Qt::NoButton);
        QCOMPARE(saves.count(), 1);
        const auto stored = store->layoutForProject(p.id).asSplit()->fractions;
        // 0.5 + 50 / 1000 = 0.55.
        QVERIFY(qFuzzyCompare(stored[0], 0.55));
        // The whole file is turned back into text, so the check does not depend on where in the
        // JSON the fractions are kept.
        const QString text = QString::fromUtf8(QJsonDocument(readState(*store)).toJson());
        QVERIFY2(text.contains(QStringLiteral("0.55")), qPrintable(text));
    }

    // The window's root shows the selected project's workspace, keeps it
    // while the project stays selected, and goes with the store.
    void mainWindowFollowsTheSelectedProject() {
        auto store = makeStore();
        const Project p = *store->addProject(folder("one"));
        const Project q = *store->addProject(folder("two"));
        store->selectProject(p.id);
        MainWindow window;
        window.showRoot(*store, {});
        QVERIFY(window.workspace() && window.workspace()->projectID() == p.id);
        // A QPointer becomes null when its widget is destroyed, which lets the test see the old
        // view go.
        QPointer<WorkspaceView> first = window.workspace();
        store->renameProject(p.id, "One");
        QCOMPARE(window.workspace(), first.data());
        store->selectProject(q.id);
        // The wait allows the old view to be deleted later from the event loop and not during the
        // switch itself.
        QTRY_VERIFY(first.isNull());
        QVERIFY(window.workspace() && window.workspace()->projectID() == q.id);
        QPointer<MainView> root = window.root();
        // The window outlives the store here. The root must be gone by the time reset returns,
        // with no waiting, as it was shown with a reference to that store.
        store.reset();
        QVERIFY(root.isNull());
        QVERIFY(window.workspace() == nullptr);
    }
};

ORVANE_APP_TEST(WorkspaceViewTest);
#include "workspace_view_test.moc"
