// The pane tree on the main thread: one step of a divider drag over 8 panes
// in three levels with two bash terminals (new fractions, the layout, both
// terminals resized), and a layout change that moves one session to another
// pane. Offscreen, so the window system is out of the figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/workspace/pane_tree_view.hpp"
#include "app/workspace/placeholder_pane.hpp"

namespace {

using namespace orvane;

QApplication& app() {
    static int argc = 1;
    static char name[] = "pane_tree_bench";
    static char* argv[] = {name, nullptr};
    // The platform variable must be set before the application is created, because Qt picks its
    // platform then. argc and argv are static because QApplication keeps using them. The instance
    // is created once and never deleted, so both benches share it.
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Makes an id from a small number, so the same number always names the same node. The benches rely
// on this to find a container or leaf again. Leaves use 1 to 8, splits 100 to 104 and the view
// 200.
Uuid nodeID(std::uint8_t n) {
    Uuid::Bytes b{};
    b[15] = n;
    return Uuid(b);
}

PaneNode leaf(std::uint8_t n, std::optional<Uuid> session = std::nullopt) { return PaneNode::Leaf{nodeID(n), session}; }
PaneNode split(std::uint8_t n, PaneAxis axis, std::vector<PaneNode> children, std::vector<double> fractions = {}) {
    // No fractions means equal shares. Given ones need one value for each child, and the ones used
    // here add up to 1.
    if (fractions.empty()) fractions = PaneNode::equalShares(children.size());
    return PaneNode::Split{nodeID(n), axis, std::move(children), std::move(fractions)};
}

// Members are destroyed in reverse order: the view goes first, while the sessions it shows still
// exist, and the folder the shells work in goes last.
struct Workspace {
    QTemporaryDir home;
    std::unique_ptr<SessionController> a;
    std::unique_ptr<SessionController> b;
    std::unique_ptr<PaneTreeView> view;

    std::unique_ptr<SessionController> shell() {
        SessionInputs in;
        in.loginShell = "/bin/bash";
        in.locale = "C.UTF-8";
        in.homeFolder = home.path().toStdString();
        auto s = std::make_unique<SessionController>(Uuid::random(), home.path().toStdString(), SessionKind::shell,
                                                     std::nullopt, "", in);
        s->start();
        return s;
    }

    // Root side by side: [stacked [side by side [1 2] 3]] [stacked [4 [5 6] 7]] 8; the terminals in 1 and 3
    // are the wide ones.
    PaneNode tree(const Uuid& first, const Uuid& second) const {
        // At a width of 3,300 the first column gets 0.75, about 2,475 pixels, which pane 3 fills.
        // Pane 1 gets 0.82 of that, about 2,030. Dividers take a little off.
        return split(100, PaneAxis::horizontal,
                     {split(101, PaneAxis::vertical,
                            {split(102, PaneAxis::horizontal, {leaf(1, first), leaf(2)}, {0.82, 0.18}), leaf(3, second)}),
                      split(103, PaneAxis::vertical,
                            {leaf(4), split(104, PaneAxis::horizontal, {leaf(5), leaf(6)}), leaf(7)}),
                      leaf(8)},
                     {0.75, 0.125, 0.125});
    }

    Workspace() {
        // Has to come before the view, as Qt doesn't allow a widget without an application.
        app();
        a = shell();
        b = shell();
        // Captures this, so the workspace must stay where it was built. Ids other than the two
        // sessions' give null.
        auto sessionWithID = [this](const Uuid& id) -> SessionController* {
            if (id == a->id()) return a.get();
            if (id == b->id()) return b.get();
            return nullptr;
        };
        view = std::make_unique<PaneTreeView>(nodeID(200), placeholderLeafFactory(sessionWithID),
                                              SplitContainer::Commit{});
        // The terminals come out at about 220 × 40 cells and more.
        view->resize(3300, 1780);
        view->show();
        // The events that this layout queues are handled below, so they don't fall into the first
        // timed step.
        view->setTree(tree(a->id(), b->id()));
        QApplication::processEvents();
    }
};

void BM_DividerStep(benchmark::State& state) {
    Workspace w;
    auto* root = w.view->containerOf(nodeID(101));
    // The split that holds panes 1 and 2; its only divider, number 0, is the one dragged.
    auto* top = w.view->containerOf(nodeID(102));
    if (!root || !top) {
        state.SkipWithError("no container");
        return;
    }
    // Read once before the drag and used for all its steps.
    const double share = top->lengthToShare();
    double t = 0;
    for (auto _ : state) {
        // Rises by 7 from 0 to 105, jumps to -100, rises to 103 and jumps back again. Consecutive
        // steps never have the same value, so each one moves the divider.
        t = t > 100 ? -100 : t + 7;
        top->dragDivider(0, t, share);
        QApplication::processEvents();
    }
    top->endDrag();
    // If no terminal view was made, the first two counters show 0, which tells that the figure
    // doesn't include terminals.
    auto* terminal = w.view->findChild<TerminalView*>();
    state.counters["columns"] = terminal ? w.a->engine().cols() : 0;
    state.counters["rows"] = terminal ? w.a->engine().rows() : 0;
    state.counters["columns2"] = w.b->engine().cols();
}
BENCHMARK(BM_DividerStep)->Unit(benchmark::kMillisecond);

void BM_MoveOneSession(benchmark::State& state) {
    Workspace w;
    const PaneNode here = w.tree(w.a->id(), w.b->id());
    // Empties pane 1 before pane 7 gets its session, so the session is never in two panes. The
    // node ids stay the same, and the other session stays in pane 3.
    const PaneNode there = here.assigningSession(nodeID(1), std::nullopt).assigningSession(nodeID(7), w.a->id());
    bool flip = false;
    for (auto _ : state) {
        // The view starts with the first layout, so flipping before the call makes even the first
        // iteration a real move.
        flip = !flip;
        w.view->setTree(flip ? there : here);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MoveOneSession)->Unit(benchmark::kMillisecond);

}  // namespace
