/*
 * Drives a PaneTreeView with trees of splits and leaves, then checks its widgets, their sizes and
 * the fractions that dragged dividers commit. Most checks follow one loop: setTree draws a tree,
 * synthetic mouse events move a SplitDivider, and the release calls a commit callback, through
 * which FakeStore updates its tree and draws the view again. Other tests pass changed trees
 * directly and use QPointer to tell a kept widget from a destroyed one. Sessions and stores are
 * declared before the views that refer to them, so they are destroyed after them.
 */
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/workspace/pane_tree_view.hpp"
#include "app/workspace/placeholder_pane.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/core/model/pane_trees.hpp"

using namespace orvane;
using namespace orvane::testing_trees;

using Fractions = std::vector<double>;
using Lengths = std::vector<int>;
using Commits = std::vector<std::vector<double>>;
// Test data columns need metatypes. The aliases name the same types as the spelled-out vectors, so
// a column of std::vector<double> is covered by the entry for Fractions.
Q_DECLARE_METATYPE(orvane::PaneAxis)
Q_DECLARE_METATYPE(Fractions)
Q_DECLARE_METATYPE(Lengths)
Q_DECLARE_METATYPE(Commits)

namespace {

// A drag of `divider` by each total translation in turn, then the release,
// as the window system delivers it: press, moves in global coordinates.
void drag(SplitDivider* divider, PaneAxis axis, const std::vector<double>& steps) {
    // Taken once, before the press: the divider moves during the drag, so its centre cannot serve
    // as the origin later.
    const QPointF start = divider->mapToGlobal(QPointF(divider->rect().center()));
    auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        // The local position is worked out afresh for each event, because the same global point
        // maps to another local one once the divider has moved.
        QMouseEvent event(type, divider->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(divider, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    QPointF at = start;
    for (double t : steps) {
        // Each step is a total from the start, not an increment: steps 20 then 50 end 50 pixels
        // away, not 70.
        at = start + (axis == PaneAxis::horizontal ? QPointF(t, 0) : QPointF(0, t));
        send(QEvent::MouseMove, at, Qt::LeftButton);
    }
    // With no steps this releases where it pressed, which is a click without a move.
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// What the store does with a committed drag: the tree takes the fractions
// and the view is drawn from it again.
struct FakeStore {
    PaneNode tree;
    // Set after construction, since the view's constructor already takes the callback from
    // commit(). It must be set before the first commit, which dereferences it.
    PaneTreeView* view = nullptr;
    std::vector<std::vector<double>> commits;

    // The callback captures this store's address, so the store must stay where it is and outlive
    // the view that holds the callback.
    SplitContainer::Commit commit() {
        return [this](const Uuid& splitID, std::vector<double> fractions) {
            // Copied before the next line moves the vector away.
            commits.push_back(fractions);
            tree = tree.settingFractions(splitID, std::move(fractions));
            // Runs inside the divider's release handling, so the view has to cope with being
            // redrawn from its own commit.
            view->setTree(tree);
        };
    }
};

// Real widget sizes along the split's axis, in child order. The tree gives just the ids and the
// axis, so a tree with outdated fractions still works; its root must be a split and each child
// must already have a widget.
std::vector<int> lengths(PaneTreeView& view, const PaneNode& tree) {
    std::vector<int> out;
    const auto& split = *tree.asSplit();
    for (const auto& child : split.children) {
        QWidget* w = view.widgetOf(child.id());
        out.push_back(split.axis == PaneAxis::horizontal ? w->width() : w->height());
    }
    return out;
}

}  // namespace

class PaneTreeViewTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    // Empty until initTestCase fills it, so shell() must not be called before that.
    QString home_;

    // Returns a session already started and owned by the caller. Its id is fixed, so two of these
    // in one test would share it.
    std::unique_ptr<SessionController> shell() const {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.loginShell = "/bin/bash";
        in.locale = "C.UTF-8";
        in.homeFolder = home_.toStdString();
        auto s = std::make_unique<SessionController>(id(900), home_.toStdString(), SessionKind::shell, std::nullopt, "", in);
        s->start();
        return s;
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home_));
        // Gives bash a short fixed prompt in place of whatever the machine would set up.
        QFile profile(QDir(home_).filePath(QStringLiteral(".bash_profile")));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("PS1='$ '\n");
    }

    // Changing one corner of a grid leaves every other pane widget, split
    // container and hosted terminal the same object.
    void widgetsAreKeptByNodeID() {
        auto session = shell();
        // Knows one session; a leaf with another id, or none, gets nullptr and stays without a
        // terminal.
        auto sessionWithID = [&](const Uuid& sid) { return sid == session->id() ? session.get() : nullptr; };
        // In a window with more than the tree, as the sidebar is.
        QWidget window;
        // A second widget that can take the keyboard. Qt passes focus on when a focused widget is
        // hidden, so without this a lost focus could go unnoticed.
        auto* beside = new QLineEdit(&window);
        // Owned by the window, hence the bare new. The empty commit callback is enough, as nothing
        // is dragged here.
        PaneTreeView& view = *new PaneTreeView(id(900), placeholderLeafFactory(sessionWithID), {}, &window);
        window.resize(1400, 800);
        beside->setGeometry(0, 0, 200, 30);
        view.setGeometry(200, 0, 1200, 800);
        window.show();

        const PaneNode grid = V(1, {H(2, {PaneNode::Leaf{id(10), session->id()}, L(11)}, {0.5, 0.5}), H(3, {L(12), L(13)}, {0.5, 0.5})}, {0.5, 0.5});
        view.setTree(grid);
        // QPointer turns null when its widget is destroyed, which lets the end of the test check
        // for deletion as well as identity.
        std::map<std::uint32_t, QPointer<QWidget>> before;
        for (std::uint32_t n : {1u, 2u, 3u, 10u, 11u, 12u, 13u}) before[n] = view.widgetOf(id(n));
        auto* pane = qobject_cast<PlaceholderPane*>(before[10].data());
        QVERIFY(pane && pane->hostView());
        QPointer<TerminalHostView> host = pane->hostView();
        QTRY_VERIFY(host->findChild<TerminalView*>() != nullptr);
        QPointer<TerminalView> terminal = host->findChild<TerminalView*>();

        // The bottom-right corner becomes a split of two.
        Counter ids{50};
        // The id source starts at 50: the new split takes 50 and the new leaf 51, while leaf 13
        // keeps its id and moves under 50.
        const PaneNode split = grid.splittingLeaf(id(13), PaneAxis::vertical, ids.source());
        view.setTree(split);
        for (auto& [n, widget] : before) QCOMPARE(view.widgetOf(id(n)), widget.data());
        QVERIFY(view.widgetOf(id(50)) != nullptr);  // the new split
        QVERIFY(view.widgetOf(id(51)) != nullptr);  // the new pane
        QCOMPARE(before[13]->parentWidget(), view.widgetOf(id(50)));
        QCOMPARE(pane->hostView(), host.data());
        QCOMPARE(host->findChild<TerminalView*>(), terminal.data());

        // The terminal's own pane splits: the keyboard stays with it.
        window.activateWindow();
        // Focus is only reported for an active window, so the focus checks below depend on this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        terminal->setFocus();
        QCOMPARE(QApplication::focusWidget(), terminal.data());
        // Across its row: it moves into a split of its own, hidden on the way.
        view.setTree(split.splittingLeaf(id(10), PaneAxis::vertical, ids.source()));
        QVERIFY(before[10]->parentWidget() != before[2].data());
        QCOMPARE(view.widgetOf(id(10)), before[10].data());
        QCOMPARE(QApplication::focusWidget(), terminal.data());

        // The top-left pane goes: its row collapses into the other pane, which
        // keeps its widget; the vanished ids lose theirs.
        const PaneNode removed = *split.removingLeaf(id(10));
        view.setTree(removed);
        // Checked with no event loop turn in between, so the widgets must be gone when setTree
        // returns; a deferred delete would fail here.
        QVERIFY(before[10].isNull());
        QVERIFY(before[2].isNull());
        QVERIFY(host.isNull());
        QCOMPARE(view.widgetOf(id(11)), before[11].data());
        QCOMPARE(view.widgetOf(id(12)), before[12].data());
    }

    // A kept leaf that shows another session follows it in place.
    void aLeafShowingAnotherSessionKeepsItsWidget() {
        auto session = shell();
        auto sessionWithID = [&](const Uuid& sid) { return sid == session->id() ? session.get() : nullptr; };
        PaneTreeView view(id(900), placeholderLeafFactory(sessionWithID), {});
        view.resize(900, 600);
        view.show();
        const PaneNode tree = H(1, {L(10), L(11)}, {0.5, 0.5});
        view.setTree(tree);
        QPointer<QWidget> leaf = view.widgetOf(id(10));
        auto* pane = qobject_cast<PlaceholderPane*>(leaf.data());
        QVERIFY(pane && !pane->hostView());

        // Gives a changed copy and leaves tree as it was, so passing tree again below takes the
        // session away.
        view.setTree(tree.assigningSession(id(10), session->id()));
        QCOMPARE(view.widgetOf(id(10)), leaf.data());
        QVERIFY(pane->hostView() && pane->hostView()->session() == session.get());

        view.setTree(tree);
        QCOMPARE(view.widgetOf(id(10)), leaf.data());
        QVERIFY(!pane->hostView());
    }

    void dragsShowLiveFractionsAndCommitOnceAtRelease_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<PaneAxis>("axis");
        QTest::addColumn<std::vector<double>>("fractions");
        QTest::addColumn<int>("divider");
        QTest::addColumn<std::vector<double>>("steps");
        QTest::addColumn<std::vector<int>>("shownLengths");  // after the last step, before the release
        QTest::addColumn<std::vector<std::vector<double>>>("commits");

        using F = std::vector<double>;
        using C = std::vector<std::vector<double>>;
        // The divider takes 5 of the 1005 pixels, leaving 1000 to share: 500 + 50 = 550, committed
        // as 0.55.
        QTest::newRow("a little right") << QSize(1005, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0 << F{20, 50}
                                        << std::vector{550, 450} << C{{0.55, 0.45}};
        // The pointer asks for 800 and 200, but the right pane stops at 400, so the left one gets
        // 600.
        QTest::newRow("far right stops at the minimum")
            << QSize(1005, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0 << F{150, 300} << std::vector{600, 400}
            << C{{0.6, 0.4}};
        QTest::newRow("far left stops at the minimum")
            << QSize(1005, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0 << F{-300} << std::vector{400, 600}
            << C{{0.4, 0.6}};
        // Returning to the start still counts as a drag, unlike a press without a move, so one
        // unchanged commit is expected.
        QTest::newRow("back to the start commits the start once")
            << QSize(1005, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0 << F{80, 0} << std::vector{500, 500}
            << C{{0.5, 0.5}};
        // The 695 pixels left beside the divider cannot hold two panes of 400, so the drag changes
        // nothing and commits nothing.
        QTest::newRow("too narrow to move") << QSize(700, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0
                                            << F{50, 100} << std::vector{347, 348} << C{};
        QTest::newRow("a press that never moved") << QSize(1005, 400) << PaneAxis::horizontal << F{0.5, 0.5} << 0
                                                  << F{} << std::vector{500, 500} << C{};
        // Two dividers leave 590 pixels: 118, 177 and 295. The drag makes the last two 277 and
        // 195, committed as 277/590 and 195/590. On screen the first pane is raised from 118 to
        // 140 and the middle one gives up those 22, showing 255; the commit keeps 0.2 for the
        // first.
        QTest::newRow("second of three stacked")
            << QSize(500, 600) << PaneAxis::vertical << F{0.2, 0.3, 0.5} << 1 << F{100} << std::vector{140, 255, 195}
            << C{{0.2, 0.4694915254237288, 0.33050847457627125}};
    }

    void dragsShowLiveFractionsAndCommitOnceAtRelease() {
        QFETCH(QSize, size);
        QFETCH(PaneAxis, axis);
        QFETCH(std::vector<double>, fractions);
        QFETCH(int, divider);
        QFETCH(std::vector<double>, steps);
        QFETCH(std::vector<int>, shownLengths);
        QFETCH(std::vector<std::vector<double>>, commits);

        std::vector<PaneNode> children;
        for (std::size_t i = 0; i < fractions.size(); ++i) children.push_back(L(10 + static_cast<std::uint32_t>(i)));
        FakeStore store{PaneNode::Split{id(1), axis, children, fractions}};
        PaneTreeView view(id(900), placeholderLeafFactory({}), store.commit());
        store.view = &view;
        view.resize(size);
        view.show();
        view.setTree(store.tree);
        auto* container = view.containerOf(id(1));
        QVERIFY(container);
        QCOMPARE(container->dividers().size(), fractions.size() - 1);

        // Stop before the release to see what the drag shows.
        std::vector<double> allButRelease = steps;
        // Divider i lies between children i and i + 1, so index 1 in the stacked row moves the
        // last two panes.
        SplitDivider* handle = container->dividers()[static_cast<std::size_t>(divider)];
        const QPointF start = handle->mapToGlobal(QPointF(handle->rect().center()));
        auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
            QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        QPointF at = start;
        for (double t : allButRelease) {
            at = start + (axis == PaneAxis::horizontal ? QPointF(t, 0) : QPointF(0, t));
            send(QEvent::MouseMove, at, Qt::LeftButton);
        }
        // The store's tree still has the old fractions here; the sizes come from the widgets,
        // which show the drag.
        QCOMPARE(lengths(view, store.tree), shownLengths);
        QVERIFY(store.commits.empty());
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);

        // Must come before the loop, which indexes both lists by the expected count.
        QCOMPARE(store.commits.size(), commits.size());
        for (std::size_t c = 0; c < commits.size(); ++c) {
            QCOMPARE(store.commits[c].size(), commits[c].size());
            // Committed values come from divisions, so they are compared with a tolerance.
            for (std::size_t i = 0; i < commits[c].size(); ++i) QVERIFY(qFuzzyCompare(store.commits[c][i], commits[c][i]));
        }
        // Idle again, drawing what the store holds.
        QVERIFY(!container->isDragging());
        // Compared exactly, as the container should hold the very numbers it was given. In rows
        // without a commit these are the starting fractions.
        QCOMPARE(container->currentFractions(), store.tree.asSplit()->fractions);
    }

    // A drag inside a nested split survives a redraw of the tree around it,
    // and a second drag starts from what the first committed.
    void aNestedDragKeepsItsStateAcrossRedraws() {
        FakeStore store{V(1, {H(2, {L(10), L(11)}, {0.5, 0.5}), L(12)}, {0.5, 0.5})};
        PaneTreeView view(id(900), placeholderLeafFactory({}), store.commit());
        store.view = &view;
        view.resize(1005, 800);
        view.show();
        view.setTree(store.tree);
        auto* row = view.containerOf(id(2));
        SplitDivider* handle = row->dividers()[0];
        const QPointF start = handle->mapToGlobal(QPointF(handle->rect().center()));
        QMouseEvent press(QEvent::MouseButtonPress, handle->mapFromGlobal(start), start, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(start + QPointF(50, 0)), start + QPointF(50, 0),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);

        // Another pane's session changes meanwhile.
        view.setTree(store.tree.assigningSession(id(12), id(77)));
        QCOMPARE(view.containerOf(id(2)), row);
        QVERIFY(row->isDragging());
        QVERIFY(qFuzzyCompare(row->currentFractions()[0], 0.55));

        QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(start + QPointF(50, 0)),
                            start + QPointF(50, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
        QCOMPARE(store.commits.size(), std::size_t{1});
        // From the committed 0.55 this gives 550 - 20 = 530 of 1000, so 0.53; starting from the
        // original 0.5 would give 0.48.
        drag(row->dividers()[0], PaneAxis::horizontal, {-20});
        QCOMPARE(store.commits.size(), std::size_t{2});
        QVERIFY(qFuzzyCompare(store.commits[1][0], 0.53));
    }

    void dividersHoverWithTheirAxisCursor() {
        PaneTreeView view(id(900), placeholderLeafFactory({}), {});
        view.resize(1005, 800);
        view.show();
        view.setTree(V(1, {H(2, {L(10), L(11)}, {0.5, 0.5}), L(12)}, {0.5, 0.5}));
        // Split 2 sets its panes side by side, so its divider moves across; split 1 stacks its
        // children, so its divider moves down.
        SplitDivider* across = view.containerOf(id(2))->dividers()[0];
        SplitDivider* down = view.containerOf(id(1))->dividers()[0];
        QCOMPARE(across->cursor().shape(), Qt::SplitHCursor);
        QCOMPARE(down->cursor().shape(), Qt::SplitVCursor);
        // The drag tests count on this thickness: 1005 - 5 gives the round 1000 their fractions
        // are worked out from.
        QCOMPARE(across->width(), 5);
        QCOMPARE(down->height(), 5);

        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), across->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(across, &enter);
        QVERIFY(across->isHovering());
        // The hover flag changes at once, but the level may take time to get there, so it is
        // waited for.
        QTRY_COMPARE(across->hoverLevel(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(across, &leave);
        QVERIFY(!across->isHovering());
        QTRY_COMPARE(across->hoverLevel(), 0.0);
    }
};

ORVANE_APP_TEST(PaneTreeViewTest);
#include "pane_tree_view_test.moc"
