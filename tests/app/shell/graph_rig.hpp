// The application's object graph in a test: a temporary home, data and
// config folder, bash sessions whose PATH starts with a folder of fake agent
// scripts, an injected folder chooser, no tray, no bus, no catalogue fetch.
// The tools manager runs (bash as the login shell, the test's home) only
// when asked for.
#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agents/tools_manager.hpp"
#include "app/platform/settings_store.hpp"
#include "app/shell/app_graph.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/orvane_process.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

namespace orvane::testing {

class GraphRig {
public:
    struct Options {
        bool tools = false;
        // "welcomeTourSeen" before the start; none leaves it unset.
        std::optional<qint64> tourSeen = 12;
        // What stands for QCoreApplication::quit(); nothing when empty.
        std::function<void()> quitApplication;
        // Whether the application is the active one; always when empty.
        std::function<bool()> applicationActive;
        // The dev-server monitor over these; none runs without them.
        std::optional<ServerMonitorOptions> servers;
        // The bus the notifications go over; none: one never opened, so that
        // no notification leaves the test.
        std::optional<QDBusConnection> bus;
    };

    // `root` holds home/, data/, config/ and bin/ (the fake agents).
    GraphRig(const QTemporaryDir& root, Options options) : GraphRig(root.path(), std::move(options)) {}
    // A folder the caller keeps; a second rig over it is the program's second start.
    GraphRig(const QString& root, Options options) : root_(root) {
        for (const char* name : {"home", "data", "config", "bin"}) QDir().mkpath(path(name));
        writeFreshCatalogueCache(path("data"));
        // A login shell resets PATH in /etc/profile: the fakes come back first.
        const QByteArray profile = "PATH='" + QFile::encodeName(path("bin")) + "':$PATH; export PATH\n";
        for (const char* name : {".bash_profile", ".profile"}) writeFile(path("home") + "/" + QString::fromUtf8(name), profile);

        AppGraphOptions o;
        o.shell.environment = environmentIn(root_);
        o.shell.quitApplication = options.quitApplication ? options.quitApplication : [] {};
        o.shell.confirmWithBox = [](std::size_t) { return false; };
        o.shell.useTray = false;
        o.shell.startAgentConfig = false;
        o.shell.startCost = false;
        o.shell.startQuota = false;
        o.shell.startServers = options.servers.has_value();
        if (options.servers) o.shell.serverOptions = *options.servers;
        o.shell.startTools = options.tools;
        o.shell.toolsInputs = [this] {
            ToolsInputs in;
            in.loginShell = "/bin/bash";
            in.homeFolder = path("home").toStdString();
            in.processEnvironment = {"PATH=" + searchPath(), "HOME=" + path("home").toStdString()};
            return in;
        };
        auto settings = std::make_shared<SettingsStore>(path("config/Orvane/settings.json").toStdString());
        settings->setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        settings->setValue(QStringLiteral("terminal.font"), QString::fromLatin1(kPinnedTerminalFont));
        if (options.tourSeen) settings->setValue(QString::fromUtf8(MainView::kTourSeenKey), *options.tourSeen);
        settings->sync();
        o.shell.settings = settings;
        o.store.sessionInputs = [this] { return testSessionInputs(path("home"), searchPath()); };
        o.store.applicationActive =
            options.applicationActive ? options.applicationActive : std::function<bool()>([] { return true; });
        o.store.captureLoginEnvironment = false;
        o.store.followApplicationState = false;
        o.bus = options.bus ? *options.bus : QDBusConnection(QStringLiteral("orvane-test-no-bus"));
        o.chooseFolder = [this](QWidget*) -> std::optional<std::string> {
            ++chooserCalls;
            if (folders.empty()) return std::nullopt;
            auto next = folders.front();
            folders.pop_front();
            return next;
        };
        graph = std::make_unique<AppGraph>(std::move(o));
    }

    ~GraphRig() {
        graph.reset();
        // Workers of the tools' probes deliver nothing after this.
        QThreadPool::globalInstance()->waitForDone();
    }

    [[nodiscard]] QString path(const char* name) const { return root_ + QLatin1Char('/') + QString::fromUtf8(name); }
    [[nodiscard]] std::string searchPath() const { return path("bin").toStdString() + ":/usr/bin:/bin"; }
    [[nodiscard]] std::string folder(const char* name) const {
        QDir().mkpath(path(name));
        return path(name).toStdString();
    }

    // Shows the window and runs the first show's start-up steps.
    bool show() {
        graph->window().resize(1300, 820);
        graph->window().show();
        if (!QTest::qWaitForWindowExposed(&graph->window())) return false;
        graph->shell().windowShown();
        QCoreApplication::processEvents();
        return true;
    }

    // Waits until every tool's install and sign-in state is known.
    bool toolsSettled() {
        ToolsManager* tools = graph->shell().tools();
        if (tools == nullptr) return false;
        auto settled = [tools] {
            for (const AgentTool& tool : AgentTool::all()) {
                const auto state = tools->states().find(tool.id);
                const auto auth = tools->authStates().find(tool.id);
                if (state == tools->states().end() || state->second.state == ToolState::Case::checking) return false;
                if (auth == tools->authStates().end() || auth->second == AuthState::checking) return false;
            }
            return true;
        };
        for (int i = 0; i < 600 && !settled(); ++i) QTest::qWait(50);
        return settled();
    }

    AppStore& store() { return graph->store(); }
    MainView& root() { return graph->root(); }

    std::deque<std::string> folders;
    int chooserCalls = 0;
    std::unique_ptr<AppGraph> graph;

private:
    QString root_;
};

// A fake agent: says it is ready, echoes its arguments, then waits.
inline void writeFakeAgent(const QString& bin, const char* name) {
    writeFile(bin + QLatin1Char('/') + QString::fromUtf8(name),
              QByteArray("#!/bin/sh\nif [ \"$1\" = --version ]; then echo '1.0.0'; exit 0; fi\n"
                         "echo \"fake ") + name + " ready $*\"\nexec sleep 300\n",
              true);
}

// The visible screen of a session, one line per row.
template <class Session>
std::string screenOf(const Session& session) {
    std::string out;
    for (int r = 0; r < session.engine().visibleRowCount(); ++r) out += session.engine().rowText(r).value_or("") + "\n";
    return out;
}

}  // namespace orvane::testing
