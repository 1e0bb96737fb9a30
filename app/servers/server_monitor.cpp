#include "app/servers/server_monitor.hpp"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/platform/child_process.hpp"
#include "app/platform/off_main_thread.hpp"
#include "app/platform/unique_fd.hpp"
#include "app/servers/http_probe.hpp"
#include "app/servers/listening_sockets.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// The process behind `pid` when it is this user's and not init: a pidfd
// keeps later signals from hitting a process that took over a reused pid.
UniqueFd ownProcess(int pid) {
    if (pid <= 1) return {};
    UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fd.valid()) return {};
    // Checked after the open, so the owner read is that of the opened process
    // unless it was gone already (then signals fail anyway).
    struct stat info {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) return {};
    return fd;
}

bool sendSignal(const UniqueFd& fd, int signal) {
    return fd.valid() && ::syscall(SYS_pidfd_send_signal, fd.get(), signal, nullptr, 0) == 0;
}

}  // namespace

ServerMonitor::ServerMonitor(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.run) options_.run = &ServerMonitor::runCommand;
    if (!options_.probe) options_.probe = [](std::int64_t port) { return probeHttp(port); };
    if (!options_.listeningSockets) options_.listeningSockets = &listeningTcpSockets;
    timer_.setInterval(options_.interval);
    connect(&timer_, &QTimer::timeout, this, &ServerMonitor::tick);
    if (options_.followApplicationState) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
        }
    }
    startPolling();
}

ServerMonitor::~ServerMonitor() = default;

std::unordered_set<int> ServerMonitor::ports() const {
    std::unordered_set<int> ports;
    for (const LocalServer& server : servers_) ports.insert(static_cast<int>(server.port));
    return ports;
}

void ServerMonitor::startPolling() {
    if (timer_.isActive()) return;
    scan();
    timer_.start();
}

void ServerMonitor::stopPolling() { timer_.stop(); }

void ServerMonitor::setApplicationActive(bool active) {
    if (active) {
        startPolling();
    } else {
        stopPolling();
    }
}

void ServerMonitor::scan() { run(false); }

void ServerMonitor::tick() { run(true); }

void ServerMonitor::run(bool maySkip) {
    if (scanning_) return;
    scanning_ = true;
    ServerScan::TickCheck check;
    check.atLastScan = maySkip ? socketsAtLastScan_ : std::nullopt;
    check.book = book_;
    check.skippedInARow = skippedInARow_;
    check.limit = options_.ticksPerWholeScan;
    // The sockets are read before lsof runs: one that comes meanwhile makes
    // the next tick scan again.
    runOffMainThread(
        this,
        [check = std::move(check), book = book_, run = options_.run, probe = options_.probe,
         sockets = options_.listeningSockets]() mutable {
            Outcome outcome;
            outcome.sockets = sockets();
            check.now = outcome.sockets;
            if (!ServerScan::tickCanSkip(check)) outcome.result = ServerScan::performScan(book, run, probe);
            return outcome;
        },
        [this](Outcome outcome) { apply(std::move(outcome)); });
}

void ServerMonitor::apply(Outcome outcome) {
    scanning_ = false;
    if (!outcome.result) {
        ++skippedInARow_;
        emit scanFinished();
        return;
    }
    skippedInARow_ = 0;
    socketsAtLastScan_ = std::move(outcome.sockets);
    ServerScan::ScanResult& result = *outcome.result;
    book_ = std::move(result.book);
    if (result.servers != servers_) {
        servers_ = std::move(result.servers);
        emit serversChanged();
    }
    emit scanFinished();
}

void ServerMonitor::stop(const LocalServer& server) {
    auto process = std::make_shared<UniqueFd>(ownProcess(server.pid));
    const int pid = server.pid;
    if (sendSignal(*process, SIGTERM) && options_.signalSent) options_.signalSent(pid, SIGTERM);
    book_.verified.erase(server.id());
    const auto gone = std::remove_if(servers_.begin(), servers_.end(), [&](const LocalServer& s) {
        return s.pid == server.pid && s.port == server.port;
    });
    if (gone != servers_.end()) {
        servers_.erase(gone, servers_.end());
        emit serversChanged();
    }
    QTimer::singleShot(options_.rescanAfterStop, this, &ServerMonitor::scan);
    // Precise: a coarse timer of this length may fire 5 % early.
    QTimer::singleShot(options_.killAfterStop, Qt::PreciseTimer, this, [this, process, pid] {
        // Signal 0: is the process still there?
        if (sendSignal(*process, 0) && sendSignal(*process, SIGKILL) && options_.signalSent)
            options_.signalSent(pid, SIGKILL);
        scan();
    });
}

void ServerMonitor::open(const LocalServer& server) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(server.url())));
}

std::string ServerMonitor::runCommand(const std::string& program, const std::vector<std::string>& arguments) {
    ChildRequest request;
    request.argv.push_back(program);
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.timeLimit = std::chrono::seconds(10);
    request.discardStderr = true;
    ChildResult result = runChild(request);
    // A run cut short leaves a cut line, which could read as another port.
    if (result.outcome != ChildResult::Outcome::exited) return {};
    // One folder name that is not UTF-8 must not empty the whole list.
    return text::repairUtf8(result.output);
}

}  // namespace orvane
