// The dev servers running on this machine: while the application is active a
// scan every 5 s lists the processes listening on local TCP ports (lsof),
// with their folders (lsof) and command lines (ps), and keeps those that
// answered an HTTP probe once. lsof walks every process's files, so a tick
// that finds the same listening sockets as the last scan (and no listener
// waiting for a probe) leaves it out, up to a minute. The scan runs off the GUI thread, one at a
// time (a tick during a scan is dropped); its result is published only when
// it differs. Stop signals the process, drops it from the list at once and
// kills it 2.5 s later if it is still there. Nothing is logged: command
// lines may hold tokens.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/servers/local_server.hpp"
#include "core/servers/scan_step.hpp"

namespace orvane {

struct ServerMonitorOptions {
    // lsof and ps through runChild with a 10 s limit when empty.
    ServerScan::CommandRunner run;
    // probeHttp when empty.
    ServerScan::Prober probe;
    std::chrono::milliseconds interval{5000};
    // The machine's listening TCP sockets (listeningTcpSockets when empty);
    // nothing when they cannot be read, and then every tick scans.
    std::function<std::optional<std::vector<std::string>>()> listeningSockets;
    // Ticks in a row that may leave the scan out, the whole scan included.
    int ticksPerWholeScan = 12;
    std::chrono::milliseconds rescanAfterStop{800};
    std::chrono::milliseconds killAfterStop{2500};
    // Polling follows the application's activation; off in tests, which
    // call setApplicationActive themselves.
    bool followApplicationState = true;
    // Told of each signal sent to a server's process (tests).
    std::function<void(int pid, int signal)> signalSent;
};

class ServerMonitor : public QObject {
    Q_OBJECT
public:
    using Options = ServerMonitorOptions;

    explicit ServerMonitor(Options options = {}, QObject* parent = nullptr);
    ~ServerMonitor() override;

    // The verified servers in port order.
    [[nodiscard]] const std::vector<LocalServer>& servers() const { return servers_; }
    // Every listed server's port: the new-task sheet keeps clear of them.
    [[nodiscard]] std::unordered_set<int> ports() const;
    [[nodiscard]] bool isPolling() const { return timer_.isActive(); }
    [[nodiscard]] bool isScanning() const { return scanning_; }
    [[nodiscard]] const ServerScan::ProbeBook& probeBook() const { return book_; }

    // An immediate scan and a tick every interval; nothing when polling already.
    void startPolling();
    void stopPolling();
    void setApplicationActive(bool active);
    // Dropped while a scan runs.
    void scan();
    // The timer's: a scan unless the listening sockets are as they were.
    void tick();
    // SIGTERM now (to a process of this user only, never pid 1), the entry
    // gone at once, a rescan shortly after, SIGKILL later if it still runs.
    void stop(const LocalServer& server);
    // The server's URL in the default browser.
    void open(const LocalServer& server);

    // The runChild-based runner and the loopback probe.
    [[nodiscard]] static std::string runCommand(const std::string& program, const std::vector<std::string>& arguments);

signals:
    void serversChanged();
    // After each applied scan, changed or not.
    void scanFinished();

private:
    struct Outcome {
        std::optional<std::vector<std::string>> sockets;
        std::optional<ServerScan::ScanResult> result;  // none when left out
    };
    void run(bool maySkip);
    void apply(Outcome outcome);

    Options options_;
    std::vector<LocalServer> servers_;
    ServerScan::ProbeBook book_;
    QTimer timer_;
    bool scanning_ = false;
    // The listening sockets read before the last whole scan.
    std::optional<std::vector<std::string>> socketsAtLastScan_;
    int skippedInARow_ = 0;
};

}  // namespace orvane
