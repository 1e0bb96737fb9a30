// Loopback listeners the server tests start in a folder of their own and end
// by pid, and a command runner that runs the real lsof and ps but hands back
// only the listeners of those pids: the machine's other servers (other tests
// run at once, and CI as root sees every process) never reach a test.
#pragma once

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/servers/server_monitor.hpp"

namespace orvane::testing {

class Listener {
public:
    // "http", "http6", "silent" or "stubborn"; in `folder`.
    // With `latin1Subfolder`, in the subfolder "café" spelt in Latin-1,
    // whose name is not UTF-8 (the shell makes it: Qt's paths are UTF-8).
    Listener(const QString& mode, const QString& folder, bool latin1Subfolder = false) {
        if (latin1Subfolder) {
            process_.setProgram(QStringLiteral("/bin/sh"));
            process_.setArguments({QStringLiteral("-c"),
                                   QStringLiteral("d=$(printf 'caf\\351') && mkdir -p \"$d\" && cd \"$d\" && exec \"$0\" \"$1\""),
                                   QStringLiteral(ORVANE_LISTENER_HELPER), mode});
        } else {
            process_.setProgram(QStringLiteral(ORVANE_LISTENER_HELPER));
            process_.setArguments({mode});
        }
        process_.setWorkingDirectory(folder);
        process_.start();
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
            port_ = process_.readLine().trimmed().toInt();
        pid_ = static_cast<int>(process_.processId());
    }
    ~Listener() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    [[nodiscard]] bool isValid() const { return port_ > 0; }
    // The pid it started with, also after its end.
    [[nodiscard]] int pid() const { return pid_; }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string id() const { return std::to_string(pid_) + ":" + std::to_string(port_); }
    [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    QProcess process_;
    int port_ = 0;
    int pid_ = 0;
};

// The real commands, the listeners filtered to the test's own pids. Called
// on the scan's thread; a scan still under way when the test ends keeps the
// state alive.
class OwnListeners {
public:
    void add(int pid) {
        std::lock_guard lock(state_->mutex);
        state_->pids.insert(std::to_string(pid));
    }
    [[nodiscard]] int listenerRuns() const {
        std::lock_guard lock(state_->mutex);
        return state_->listenerRuns;
    }
    ServerScan::CommandRunner runner() {
        return [state = state_](const std::string& program, const std::vector<std::string>& arguments) {
            std::string output = ServerMonitor::runCommand(program, arguments);
            if (arguments != ServerScan::listenerArguments()) return output;
            std::lock_guard lock(state->mutex);
            ++state->listenerRuns;
            std::string kept;
            bool keeping = false;
            std::size_t start = 0;
            while (start < output.size()) {
                std::size_t end = output.find('\n', start);
                if (end == std::string::npos) end = output.size();
                const std::string line = output.substr(start, end - start);
                if (!line.empty() && line[0] == 'p') keeping = state->pids.count(line.substr(1)) != 0;
                if (keeping) kept += line + "\n";
                start = end + 1;
            }
            return kept;
        };
    }

private:
    struct State {
        std::mutex mutex;
        std::set<std::string> pids;
        int listenerRuns = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline const LocalServer* findServer(const ServerMonitor& monitor, int pid, int port) {
    for (const LocalServer& s : monitor.servers())
        if (s.pid == pid && s.port == port) return &s;
    return nullptr;
}

}  // namespace orvane::testing
