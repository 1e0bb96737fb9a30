/*
 * Runs the server monitor against real listener processes and checks what it lists, when it runs
 * lsof and which signals it sends. Most tests follow one path: start a helper process, register
 * its pid with the filtering command runner, build the monitor, wait for the scan that
 * construction begins, then query the list. The tests' options set an hour between ticks, so timer
 * scans come only where a test asks for a shorter interval. Commands and probes run off the test's
 * thread, so the counters they touch sit behind a mutex or an atomic.
 */
#include "app/servers/server_monitor.hpp"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <signal.h>

#include <atomic>
#include <map>
#include <thread>

#include "app/servers/http_probe.hpp"
#include "app/servers/listening_sockets.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/servers/listener_fixture.hpp"

using orvane::LocalServer;
using orvane::ServerMonitor;
using orvane::testing::findServer;
using orvane::testing::Listener;
using orvane::testing::OwnListeners;

namespace {

// Records every URL the monitor asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot with this name: QDesktopServices finds it through the meta-object system
    // from the string "open" and passes it the URL.
    void open(const QUrl& url) { opened.append(url); }
};

// One scan's worth: waits for the next applied result.
bool waitForScan(ServerMonitor& monitor, int ms = 15000) {
    // The spy sees only what finishes from here on. Callers start a scan first and wait
    // afterwards, which relies on the result reaching this thread through its event loop: nothing
    // runs that loop between the two calls, so the signal cannot slip past.
    QSignalSpy finished(&monitor, &ServerMonitor::scanFinished);
    return finished.wait(ms);
}

// A log of the signals the monitor reports sending. The recorder holds a plain pointer to this
// object, so it must outlive the monitor: the tests declare it first, which has the monitor
// destroyed before it.
struct Signals {
    std::mutex mutex;
    std::vector<std::pair<int, int>> sent;  // pid, signal
    std::function<void(int, int)> recorder() {
        return [this](int pid, int signal) {
            std::lock_guard lock(mutex);
            sent.emplace_back(pid, signal);
        };
    }
    // Counts exact pairs, so SIGTERM and SIGKILL to one pid are told apart and a signal sent twice
    // shows as 2.
    int count(int pid, int signal) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(sent.begin(), sent.end(), std::pair(pid, signal)));
    }
};

}  // namespace

// Each slot builds what it needs on its own stack. The order of declaration matters there: the
// folder comes before the listeners working in it and the monitor comes after both, so that
// destruction runs the other way round.
class ServerMonitorTest : public QObject {
    Q_OBJECT

    ServerMonitor::Options options(OwnListeners& own, std::chrono::milliseconds interval = std::chrono::hours(1)) {
        // With an hour between ticks, a test sees the scan begun at construction and those it
        // causes itself. The application state is not followed, so polling changes only when a
        // test says so.
        ServerMonitor::Options o;
        o.run = own.runner();
        o.interval = interval;
        o.followApplicationState = false;
        return o;
    }

private slots:
    void anHttpListenerIsListedAfterOneScanWithItsFolderAndCommand() {
        QTemporaryDir folder;
        // Canonical, because the temporary folder can lie behind a symbolic link (on macOS /var
        // leads to /private/var) while lsof reports the resolved path. The comparison with cwd
        // below would fail on the unresolved one.
        const QString path = QDir(folder.path()).canonicalPath();
        Listener http(QStringLiteral("http"), path);
        Listener v6only(QStringLiteral("http6"), path);
        Listener latin1(QStringLiteral("http"), path, true);
        // A listener is valid once a port was read from its output; without one, the lookups below
        // would search for port 0.
        QVERIFY(http.isValid() && v6only.isValid() && latin1.isValid());
        OwnListeners own;
        // The pids must be registered before the monitor is built: its first scan is already under
        // way when the constructor returns, and the runner drops the listeners of pids it does not
        // know.
        own.add(http.pid());
        own.add(v6only.pid());
        own.add(latin1.pid());
        ServerMonitor monitor(options(own));
        QVERIFY(monitor.isScanning());
        QVERIFY(waitForScan(monitor));
        // Points into the monitor's own list, which a later scan may replace. The open() at the
        // end therefore looks the server up afresh.
        const LocalServer* server = findServer(monitor, http.pid(), http.port());
        QVERIFY(server != nullptr);
        QCOMPARE(server->cwd.value_or(""), path.toStdString());
        QVERIFY(server->command.has_value());
        QCOMPARE(QString::fromStdString(*server->command),
                 QStringLiteral(ORVANE_LISTENER_HELPER) + QStringLiteral(" http"));
        QVERIFY(!server->processName.empty());
        // The system may report a shortened process name, so a prefix of the helper's name is
        // enough. An empty name is a prefix of anything, which is why the line before rules it
        // out.
        QVERIFY(std::string_view("server_listener_helper").starts_with(server->processName));
        // Listening on IPv6 loopback only is no reason to be left out.
        QVERIFY(findServer(monitor, v6only.pid(), v6only.port()) != nullptr);
        QVERIFY(monitor.ports().count(http.port()) == 1);
        // A folder name that is not UTF-8 (lsof writes its byte as "\xe9")
        // takes nothing from the list.
        const LocalServer* latin1Server = findServer(monitor, latin1.pid(), latin1.port());
        QVERIFY(latin1Server != nullptr);
        // Compared only as far as "/caf", which leaves open how the odd byte after it is written.
        QVERIFY(latin1Server->cwd.value_or("").starts_with(path.toStdString() + "/caf"));
        QCOMPARE(monitor.servers().size(), std::size_t{3});

        // Nothing changed: the rescan publishes nothing.
        QSignalSpy changed(&monitor, &ServerMonitor::serversChanged);
        monitor.scan();
        QVERIFY(waitForScan(monitor));
        QCOMPARE(changed.count(), 0);

        // Open hands the URL to the desktop.
        UrlRecorder recorder;
        // The handler holds for the whole process, so it is unset right after the call, before the
        // recorder goes out of scope. It is called within open(), so the URL can be compared
        // without waiting.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        monitor.open(*findServer(monitor, http.pid(), http.port()));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("http://localhost:%1").arg(http.port()))});
    }

    void aSilentListenerIsProbedThreeTimesAndNeverListed() {
        QTemporaryDir folder;
        Listener silent(QStringLiteral("silent"), folder.path());
        QVERIFY(silent.isValid());
        OwnListeners own;
        own.add(silent.pid());
        // Shared with the probe's closure, since a scan still under way can outlive this function,
        // and atomic, since the probe and the test read and write it from different threads.
        auto probes = std::make_shared<std::atomic<int>>(0);
        ServerMonitor::Options o = options(own);
        // Counts, then runs the real probe, so it is the listener's silence that fails it and not
        // a stub.
        o.probe = [probes, port = silent.port()](std::int64_t probed) {
            if (probed == port) ++*probes;
            return orvane::probeHttp(probed);
        };
        ServerMonitor monitor(std::move(o));
        // Scan 1 is the one begun at construction, the other four are asked for. The expected
        // counts are 1, 2, 3, 3, 3: after the third failure the listener is given up, and scans
        // four and five no longer probe it.
        for (int scan = 1; scan <= 5; ++scan) {
            if (scan > 1) monitor.scan();
            QVERIFY(waitForScan(monitor));
            QVERIFY(findServer(monitor, silent.pid(), silent.port()) == nullptr);
            QCOMPARE(probes->load(), std::min(scan, 3));
        }
        // Failures are kept under "pid:port", the form Listener::id() builds, and the count stays
        // at 3 after the two further scans.
        QCOMPARE(monitor.probeBook().failures.at(silent.id()), 3);
    }

    void aTickDuringASlowScanIsDropped() {
        QTemporaryDir folder;
        Listener silent(QStringLiteral("silent"), folder.path());
        QVERIFY(silent.isValid());
        OwnListeners own;
        own.add(silent.pid());
        // Each tick comes long before the probe of the silent listener ends.
        ServerMonitor monitor(options(own, std::chrono::milliseconds(20)));
        QVERIFY(waitForScan(monitor));
        // A tick that began a scan of its own would have run lsof again while the first scan was
        // still waiting for its probe.
        QCOMPARE(own.listenerRuns(), 1);
        monitor.stopPolling();
    }

    void activationStartsAndStopsPolling() {
        OwnListeners own;
        // Checked on untouched options, because options() replaces the interval every time.
        QCOMPARE(ServerMonitor::Options{}.interval, std::chrono::milliseconds(5000));
        ServerMonitor monitor(options(own, std::chrono::milliseconds(150)));
        QVERIFY(monitor.isPolling());
        QVERIFY(waitForScan(monitor));
        QVERIFY(waitForScan(monitor, 2000));  // the timer's
        monitor.setApplicationActive(false);
        QVERIFY(!monitor.isPolling());
        QTest::qWait(100);  // a scan under way may still finish
        const int runs = own.listenerRuns();
        // Room for four ticks of 150 ms. The count was taken after the 100 ms pause, so that a
        // scan begun before the stop does not fall into this stretch.
        QTest::qWait(600);
        QCOMPARE(own.listenerRuns(), runs);

        monitor.setApplicationActive(true);
        QVERIFY(monitor.isPolling());
        QVERIFY(monitor.isScanning());  // at once, not at the first tick
        QVERIFY(waitForScan(monitor));
        // The scan that activation begins has to run lsof, even where a tick with unchanged
        // sockets would leave it out.
        QCOMPARE(own.listenerRuns(), runs + 1);
        monitor.setApplicationActive(true);  // already polling: no second scan
        QVERIFY(!monitor.isScanning());
    }

    // The kernel's listeners: one that opens shows, with its port, and is
    // gone once closed; a connected socket is none.
    void theListeningSocketsFollowAListener() {
        const auto keyOf = [](const QTcpServer& server) {
            return std::string(" 127.0.0.1:") + std::to_string(server.serverPort()) + " ";
        };
        const auto holds = [](const std::vector<std::string>& keys, const std::string& needle) {
            return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k.find(needle) != std::string::npos; });
        };
        auto server = std::make_unique<QTcpServer>();
        // Port 0 has the system pick a free port, so tests running at once do not collide;
        // serverPort() then tells which it was.
        QVERIFY(server->listen(QHostAddress::LocalHost, 0));
        // Taken now, because it is still needed after the server is gone.
        const std::string key = keyOf(*server);
        const std::optional<std::vector<std::string>> open = orvane::listeningTcpSockets();
        QVERIFY(open.has_value());
        QVERIFY(holds(*open, key));
        // In sorted form two readings can be compared as wholes, whatever order the kernel lists
        // its sockets in.
        QVERIFY(std::is_sorted(open->begin(), open->end()));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(client.waitForConnected(3000));
        const auto connected = orvane::listeningTcpSockets();
        QVERIFY(connected.has_value());
        // The connection's end on the server's side has the same local address and port as the
        // listener, so it would be a second match if connected sockets were listed too.
        QCOMPARE(std::count_if(connected->begin(), connected->end(),
                               [&](const std::string& k) { return k.find(key) != std::string::npos; }),
                 std::ptrdiff_t{1});
        server.reset();
        const auto closed = orvane::listeningTcpSockets();
        QVERIFY(closed.has_value());
        QVERIFY(!holds(*closed, key));
    }

    // lsof runs at a tick only when the listening sockets changed, a listener
    // waits for a probe, or the whole scan is due; a scan asked for runs.
    void aTickWithTheSameListeningSocketsRunsNoLsof() {
        QTemporaryDir folder;
        Listener http(QStringLiteral("http"), folder.path());
        QVERIFY(http.isValid());
        OwnListeners own;
        own.add(http.pid());
        // The entries need not name the real listener, as the ticks depend only on whether the
        // list changed. The list is shared with the closure and locked, since a scan may read it
        // while the test adds to it.
        auto sockets = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"0100007F:0BB8 1"});
        auto mutex = std::make_shared<std::mutex>();
        ServerMonitor::Options o = options(own, std::chrono::milliseconds(30));
        // Eight keeps the five ticks below short of a whole scan, and still brings one soon enough
        // for the two-second wait: 8 times 30 ms is 240 ms.
        o.ticksPerWholeScan = 8;
        o.listeningSockets = [sockets, mutex]() -> std::optional<std::vector<std::string>> {
            std::lock_guard lock(*mutex);
            return *sockets;
        };
        ServerMonitor monitor(std::move(o));
        QVERIFY(waitForScan(monitor));
        QCOMPARE(own.listenerRuns(), 1);
        QVERIFY(findServer(monitor, http.pid(), http.port()) != nullptr);
        // Each tick still finishes a scan, listing the same server.
        for (int tick = 0; tick < 5; ++tick) QVERIFY(waitForScan(monitor, 2000));
        QCOMPARE(own.listenerRuns(), 1);
        QVERIFY(findServer(monitor, http.pid(), http.port()) != nullptr);

        {
            // Held for this block only: the monitor needs the same mutex to read the list, and the
            // wait below depends on its ticks going on.
            std::lock_guard lock(*mutex);
            sockets->push_back("0100007F:0BB9 2");
        }
        QTRY_COMPARE_WITH_TIMEOUT(own.listenerRuns(), 2, 2000);
        // Left out again, until the eighth tick scans whole.
        QTRY_COMPARE_WITH_TIMEOUT(own.listenerRuns(), 3, 2000);
        monitor.stopPolling();
        // Stopping ends the ticks but not a scan already begun. That one has to finish first, or
        // its lsof run could be counted with the one asked for below.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning(), 2000);
        const int runs = own.listenerRuns();
        // The sockets are as before and no listener waits for a probe, so lsof runs here only
        // because the scan was asked for.
        monitor.scan();
        QVERIFY(waitForScan(monitor));
        QCOMPARE(own.listenerRuns(), runs + 1);
    }

    void aListenerWaitingForAProbeIsScannedAtEveryTick() {
        QTemporaryDir folder;
        Listener silent(QStringLiteral("silent"), folder.path());
        QVERIFY(silent.isValid());
        OwnListeners own;
        own.add(silent.pid());
        ServerMonitor::Options o = options(own, std::chrono::milliseconds(30));
        // The list is the same at every reading, so a change of sockets cannot be what makes a
        // tick run lsof here.
        o.listeningSockets = [] { return std::optional(std::vector<std::string>{"0100007F:0BB8 1"}); };
        ServerMonitor monitor(std::move(o));
        // The key is missing until the first probe has failed, and at() would throw then. The
        // expression is evaluated again on every try, so count() guards it each time and 0 stands
        // for no failure yet.
        QTRY_COMPARE_WITH_TIMEOUT(monitor.probeBook().failures.count(silent.id()) ? monitor.probeBook().failures.at(silent.id()) : 0,
                                  orvane::ServerScan::maxProbes, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning(), 5000);
        const int runs = own.listenerRuns();
        // One lsof run for each probe: the first from the scan at construction, the others from
        // ticks.
        QCOMPARE(runs, orvane::ServerScan::maxProbes);
        // Given up on: the ticks leave lsof out.
        for (int tick = 0; tick < 4; ++tick) QVERIFY(waitForScan(monitor, 5000));
        QCOMPARE(own.listenerRuns(), runs);
        monitor.stopPolling();
    }

    void stopRemovesAtOnceAndKillsOnlyWhatSurvives() {
        QTemporaryDir folder;
        Listener polite(QStringLiteral("http"), folder.path());
        Listener stubborn(QStringLiteral("stubborn"), folder.path());
        QVERIFY(polite.isValid() && stubborn.isValid());
        OwnListeners own;
        own.add(polite.pid());
        own.add(stubborn.pid());
        Signals sent;
        ServerMonitor::Options o = options(own);
        o.signalSent = sent.recorder();
        ServerMonitor monitor(std::move(o));
        QVERIFY(waitForScan(monitor));
        QCOMPARE(monitor.servers().size(), std::size_t{2});

        QSignalSpy changed(&monitor, &ServerMonitor::serversChanged);
        QElapsedTimer clock;
        clock.start();
        monitor.stop(*findServer(monitor, polite.pid(), polite.port()));
        // Looked up only after the first stop, because that stop has already changed the list
        // findServer() points into.
        monitor.stop(*findServer(monitor, stubborn.pid(), stubborn.port()));
        // The event loop has not run since the two stops, so the removals and both SIGTERMs must
        // have happened inside stop() and not in a later scan.
        QCOMPARE(changed.count(), 2);
        QVERIFY(monitor.servers().empty());
        QCOMPARE(sent.count(polite.pid(), SIGTERM), 1);
        QCOMPARE(sent.count(stubborn.pid(), SIGTERM), 1);
        // The event loop runs meanwhile: the timers are the monitor's.
        QTRY_VERIFY_WITH_TIMEOUT(!polite.running(), 2000);
        QVERIFY(stubborn.running());
        QTRY_VERIFY_WITH_TIMEOUT(!stubborn.running(), 5000);
        // killAfterStop is left at its default here, and the clock started before the SIGTERMs:
        // the stubborn listener must have had at least 2400 ms to end by itself.
        QVERIFY(clock.elapsed() >= 2400);
        QCOMPARE(sent.count(stubborn.pid(), SIGKILL), 1);
        // A scan may have run while the stubborn process was still listening, so this waits for
        // the list to settle without it.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning() && findServer(monitor, stubborn.pid(), stubborn.port()) == nullptr,
                                 5000);
        QTest::qWait(200);
        // The polite listener ended on SIGTERM. A later SIGKILL to its pid could hit another
        // process that was given the same number since.
        QCOMPARE(sent.count(polite.pid(), SIGKILL), 0);
    }

    // Any HTTP answer counts; the test servers know the probe and leave it
    // out of what they were asked.
    void theProbeTakesAnyHttpAnswer() {
        orvane::testing::LoopbackHttpServer server;
        // An error status, so that a true result shows that an answer is enough and success is not
        // required.
        server.status = 500;
        const int port = server.base().port();
        // The server answers on this thread's event loop.
        std::atomic<int> answered{-1};
        // The probe blocks until it has its result, so on this thread it would keep the server
        // from answering. As -1 means no result yet, a refusal (0) ends the wait below just as an
        // acceptance (1) does.
        std::thread probe([&] { answered = orvane::probeHttp(port) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(answered != -1, 3000);
        probe.join();
        QCOMPARE(answered.load(), 1);
        QCOMPARE(server.requests(), 0);
        QVERIFY(!orvane::probeHttp(0));
    }

    // Output that is not UTF-8 is repaired, not dropped; a program that
    // cannot start gives nothing.
    void commandsAreDecodedLeniently() {
        // The byte E9 opens a three-byte sequence in UTF-8, but a space follows, so it becomes
        // U+FFFD, written EF BF BD, and the text around it stays.
        QCOMPARE(ServerMonitor::runCommand("printf", {"caf\xE9 ok"}), std::string("caf\xEF\xBF\xBD ok"));
        QCOMPARE(ServerMonitor::runCommand("/nonexistent/lsof", {}), std::string());
    }

    void stopNeverSignalsInit() {
        OwnListeners own;
        Signals sent;
        ServerMonitor::Options o = options(own);
        o.signalSent = sent.recorder();
        // Short enough that the 300 ms wait below covers a SIGTERM sent at once as well as a
        // SIGKILL 50 ms later.
        o.killAfterStop = std::chrono::milliseconds(50);
        ServerMonitor monitor(std::move(o));
        QVERIFY(waitForScan(monitor));
        // Made by hand, since the runner hands on only registered pids and would not list pid 1.
        // The refusal must therefore come from stop() itself.
        monitor.stop(LocalServer{1, 3000, "init", std::nullopt, std::nullopt});
        QTest::qWait(300);
        // The log is read directly, as no signal to any pid is allowed, so the lock that count()
        // would take is taken here.
        std::lock_guard lock(sent.mutex);
        QVERIFY(sent.sent.empty());
    }
};

ORVANE_APP_TEST(ServerMonitorTest);
#include "server_monitor_test.moc"
