// The sidebar's session areas under a full store: 50 projects, 40 live
// sessions (real terminals), half of them in panes, in a scrolling list
// 1000 points high as the sidebar's. A full rebuild makes every area anew
// (off screen, as a list is best rebuilt: widgets added one by one to a
// shown list cost several times more) and shows it; a title change goes
// from the terminal's title sequence to the sidebar's coalesced update,
// painting included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "app/sessions/session_controller.hpp"
#include "app/sidebar/session_area.hpp"
#include "app/store/app_store.hpp"

namespace {

using namespace orvane;

QApplication& app() {
    static int argc = 1;
    static char name[] = "sidebar_sessions_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

struct Sidebar {
    QTemporaryDir root;
    std::unique_ptr<AppStore> store;
    std::vector<Uuid> projects;
    std::vector<SessionController*> sessions;
    std::unique_ptr<QScrollArea> window;
    QWidget* column = nullptr;
    std::vector<SessionArea*> areas;

    Sidebar() {
        app();
        const QString home = root.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        AppStore::Services s;
        s.sessionInputs = [home] {
            SessionInputs in;
            in.loginEnvironment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
            in.loginShell = "/bin/sh";
            in.locale = "C.UTF-8";
            in.homeFolder = home.toStdString();
            return in;
        };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store = std::make_unique<AppStore>(s);
        for (int p = 0; p < 50; ++p) {
            const QString folder = home + QStringLiteral("/project-%1").arg(p);
            QDir().mkpath(folder);
            projects.push_back(store->addProject(folder.toStdString())->id);
        }
        // 40 sessions over the first 20 projects; each project's grid shows one.
        for (int i = 0; i < 40; ++i) {
            const Project& p = *store->projectWithID(projects[static_cast<std::size_t>(i % 20)]);
            sessions.push_back(store->startSession(SessionKind::service, p, std::string("sleep 600"),
                                                   i % 2 ? "dev server " + std::to_string(i) : std::string()));
        }
        for (int p = 0; p < 20; ++p) {
            const Uuid id = projects[static_cast<std::size_t>(p)];
            store->applyLayout(PaneNode::grid(), id);
            store->hideSessionFromPane(store->layoutForProject(id).leafIDs()[1], id);
        }
        QApplication::processEvents();
    }

    ~Sidebar() {
        window.reset();
        store->prepareForTermination();
    }

    // The window and its scrolling list stay, as the sidebar's do; the list
    // is made anew, off screen, then put in place (the old one goes).
    void build() {
        if (!window) {
            window = std::make_unique<QScrollArea>();
            window->setWidgetResizable(true);
            window->resize(300, 1000);
            window->show();
        }
        areas.clear();
        column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        for (const Uuid& id : projects) {
            auto* area = new SessionArea(*store, id, column);
            stack->addWidget(area);
            areas.push_back(area);
        }
        window->setWidget(column);
    }
};

void BM_SidebarSessionsFullRebuild(benchmark::State& state) {
    Sidebar sidebar;
    for (auto _ : state) {
        sidebar.build();
        QApplication::processEvents();
    }
    state.counters["rows"] = 40;
}
BENCHMARK(BM_SidebarSessionsFullRebuild)->Unit(benchmark::kMillisecond);

void BM_SidebarSessionsTitleChange(benchmark::State& state) {
    Sidebar sidebar;
    sidebar.build();
    QApplication::processEvents();
    SessionController* s = sidebar.sessions[0];
    int n = 0;
    for (auto _ : state) {
        const std::string title = "\x1b]0;step " + std::to_string(++n) + "\x07";
        s->engine().feed(title);
        QApplication::processEvents();  // the title reaches the store
        for (SessionArea* area : sidebar.areas) {
            if (area->hasPendingUpdate()) area->flush();
        }
        QApplication::processEvents();  // the row repaints
    }
    state.counters["title_ok"] = s->displayTitle() == "step " + std::to_string(n) ? 1 : 0;
}
BENCHMARK(BM_SidebarSessionsTitleChange)->Unit(benchmark::kMicrosecond);

}  // namespace
