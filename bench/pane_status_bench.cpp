// One session's status change reaching its pane: the session's change, the
// pane's coalesced update of its header and footer, and the paint, all on
// the main thread (offscreen). The widgets a change makes are counted: an
// update in place makes none.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "app/sessions/session_controller.hpp"
#include "app/workspace/pane_view.hpp"
#include "core/model/session_status.hpp"

namespace {

using namespace orvane;

QApplication& app() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "pane_status_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Widgets added anywhere, and the pane's paints, while it is installed.
struct Watch : QObject {
    const QWidget* pane = nullptr;
    long long made = 0;
    long long paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType()) ++made;
        if (event->type() == QEvent::Paint && watched == pane) ++paints;
        return false;
    }
};

void BM_PaneStatusChange(benchmark::State& state) {
    app();
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    SessionInputs in;
    in.loginEnvironment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home.toStdString()};
    in.loginShell = "/bin/sh";
    in.locale = "C.UTF-8";
    in.homeFolder = home.toStdString();
    // A Claude pane: header, terminal and the agent footer.
    SessionController session(Uuid::random(), home.toStdString(), SessionKind::claude, std::string("exec sleep 600"),
                              "parser", in);
    session.start();
    const Uuid leaf = Uuid::random();
    PaneStore store;
    store.sessionWithID = [&](const Uuid& id) { return id == session.id() ? &session : nullptr; };
    store.focusedLeaf = [&](const Uuid&) { return std::optional(leaf); };
    store.leafCount = [](const Uuid&) { return 2; };
    store.selectedSessionID = [&] { return std::optional(session.id()); };
    PaneView pane(store, Uuid::random(), PaneNode::Leaf{leaf, session.id()});
    pane.resize(800, 600);
    pane.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();

    Watch watch;
    watch.pane = &pane;
    qApp->installEventFilter(&watch);
    // 0: working and idle, the same wash behind the column; 1: ready and
    // working, whose washes differ, so the header and footer repaint too.
    const SessionStatus other = state.range(0) == 0 ? SessionStatus::idle : SessionStatus::ready;
    bool working = false;
    for (auto _ : state) {
        working = !working;
        session.applyStatus(working ? SessionStatus::working : other);
        // The pane's queued update, then the window's paint.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    qApp->removeEventFilter(&watch);
    state.counters["widgets_made"] = static_cast<double>(watch.made);
    state.counters["paints_per_change"] =
        state.iterations() ? static_cast<double>(watch.paints) / static_cast<double>(state.iterations()) : 0;
    session.terminate();
}
BENCHMARK(BM_PaneStatusChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
