// The servers strip and panel over a real store in a temporary home and a
// monitor whose machine the test scripts: lsof's and ps's answers, every
// listener answering its probe. The pids are beyond any real process, so a
// stop signals nothing.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <memory>
#include <mutex>

#include "app/servers/server_monitor.hpp"
#include "app/servers/servers_strip.hpp"
#include "app/servers/servers_view.hpp"
#include "app/servers/server_bits.hpp"
#include "app/ui/text.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/confirmations.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

// One listener as the scripted commands report it. The port also makes the pid (3000 gives
// 2000003000), so two entries must not share a port.
struct ScriptedServer {
    int port;
    std::string cwd;
    // May be empty: ps then prints just the pid and a space, and the server is shown without a
    // command line.
    std::string command;
};

// lsof and ps as the test says; pid 2000000000 + port. A scan still under
// way when the test ends keeps the state alive.
class ScriptedMachine {
public:
    // Takes effect from the next command on. A scan under way may thus see the old list in one
    // command and the new one in the next, which is why scanned() lets it finish first.
    void set(std::vector<ScriptedServer> servers) {
        std::lock_guard lock(state_->mutex);
        state_->servers = std::move(servers);
    }
    ServerMonitorOptions options() {
        ServerMonitorOptions o;
        o.followApplicationState = false;
        // Ticks play no part in these tests: scans come from construction, from scan() and after a
        // stop.
        o.interval = std::chrono::hours(1);
        o.probe = [](std::int64_t) { return true; };
        o.run = [state = state_](const std::string& program, const std::vector<std::string>& arguments) {
            // Scans call this from their own thread while the test may call set(). The lock is
            // held until the whole answer is built, so no answer mixes two lists.
            std::lock_guard lock(state->mutex);
            std::string out;
            for (const ScriptedServer& s : state->servers) {
                const std::string pid = std::to_string(2000000000 + s.port);
                if (program == "ps") {
                    // The pids asked for are not looked at: each scripted server is in every
                    // answer, as it is for lsof below.
                    out += pid + " " + s.command + "\n";
                } else if (arguments == ServerScan::listenerArguments()) {
                    out += "p" + pid + "\ncnode\nn*:" + std::to_string(s.port) + "\n";
                } else {
                    // Any other call is taken for the question about working directories: fcwd
                    // names the descriptor and n gives its path.
                    out += "p" + pid + "\nfcwd\nn" + s.cwd + "\n";
                }
            }
            return out;
        };
        return o;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<ScriptedServer> servers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Finds an entry by the text it shows in the current language; null when the menu has none such.
QAction* action(QMenu* menu, std::string_view key) {
    for (QAction* a : menu->actions())
        if (a->text() == localized(key)) return a;
    return nullptr;
}

// One scan that starts now, applied.
bool scanned(ServerMonitor& monitor) {
    // A scan already running may have read the machine before the latest set(), so it is let
    // finish before a new one is asked for. 200 rounds of 50 ms give each of the two waits ten
    // seconds.
    for (int i = 0; i < 200 && monitor.isScanning(); ++i) QTest::qWait(50);
    monitor.scan();
    for (int i = 0; i < 200 && monitor.isScanning(); ++i) QTest::qWait(50);
    return !monitor.isScanning();
}

}  // namespace

// The temporary home lasts for the whole run, the store for one test. Monitor, strip and view are
// locals of the test functions, so they are gone before cleanup() takes away the store they refer
// to.
class ServersViewsTest : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryHome> home_;
    std::unique_ptr<AppStore> store_;
    std::string p_, q_;

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
        // The tests compare English texts such as "Outside your projects", so the language is
        // fixed and not taken from the machine.
        L10n::setLanguage(AppLanguage::en);
    }
    // Runs after the last cleanup(), so no store is left that still has its data in this home.
    void cleanupTestCase() { home_.reset(); }
    void init() {
        // These services keep the store's data and session inputs in the temporary home and leave
        // the login environment and the application state out, so that the user's account does not
        // shape the result.
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return testing::testSessionInputs(home_->path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store_ = std::make_unique<AppStore>(s);
        p_ = home_->path("p").toStdString();
        q_ = home_->path("q").toStdString();
        QDir().mkpath(home_->path("p"));
        QDir().mkpath(home_->path("q"));
    }
    void cleanup() { store_.reset(); }

    void theStripShowsTheCurrentProjectsServersAndCountsTheRest() {
        ScriptedMachine machine;
        // Only 3000 counts as a server of p: 3001 runs in q, and 3002, though in p's folder, is a
        // background tool by its command line. Hence one chip and "+2" on the button below.
        machine.set({{3000, p_, "node /p/node_modules/.bin/next dev"},
                     {3001, q_, "vite"},
                     {3002, p_, "node /home/me/.claude-mem/worker.js"}});
        ServerMonitor monitor(machine.options());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.servers().size() == 3, 10000);
        const Project p = *store_->addProject(p_);
        store_->addProject(q_);
        ServersStrip strip(*store_, monitor);
        strip.resize(900, 34);
        strip.show();

        // No current project: nothing, not even the count of the others.
        QVERIFY(store_->selectedProject() == nullptr);
        QVERIFY(!strip.hasServers());
        QVERIFY(!strip.moreButton()->isVisibleTo(&strip));
        store_->selectProject(p.id);
        QCOMPARE(strip.chips().size(), std::size_t{1});
        ServerChip* chip = strip.chips()[0];
        QCOMPARE(chip->address(), QStringLiteral("localhost:3000"));
        QCOMPARE(chip->framework(), QStringLiteral("Next.js"));
        QCOMPARE(chip->toolTip(), QStringLiteral("Open http://localhost:3000 in your browser"));
        QVERIFY(strip.moreButton()->isVisibleTo(&strip));
        QCOMPARE(strip.moreButton()->text(), QStringLiteral("+2"));

        // Copy URL replaces the clipboard's contents.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        // The menu belongs to the caller, who deletes it after use.
        QMenu* menu = chip->makeMenu();
        action(menu, "servers.copyUrl")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://localhost:3000"));
        delete menu;

        // The more button opens the panel, and closes it again.
        strip.moreButton()->click();
        QVERIFY(store_->isPanelShown(AppStore::Panel::servers));
        strip.moreButton()->click();
        QVERIFY(!store_->isPanelShown(AppStore::Panel::servers));

        // Stop from a chip: no confirmation, the chip goes at once.
        menu = strip.chips()[0]->makeMenu();
        // The machine loses the server before the stop is triggered; otherwise the next scan would
        // find it still listening and list it again.
        machine.set({{3001, q_, "vite"}, {3002, p_, "node /home/me/.claude-mem/worker.js"}});
        action(menu, "servers.stop")->trigger();
        delete menu;
        // No scan has been waited for, so the strip must have followed the monitor's own removal.
        // The tool still running in p's folder does not count as one of its servers.
        QVERIFY(!strip.hasServers());
        QCOMPARE(monitor.servers().size(), std::size_t{2});
        QVERIFY(scanned(monitor));
    }

    void thePanelGroupsByProjectThenOutsideThenTools() {
        ScriptedMachine machine;
        ServerMonitor monitor(machine.options());
        // The first scan finds an empty machine, which gives the empty state checked below.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning(), 10000);
        const Project p = *store_->addProject(p_);
        const Project q = *store_->addProject(q_);
        ServersView view(*store_, monitor);
        view.resize(900, 700);
        view.show();
        QVERIFY(view.emptyState()->isVisibleTo(&view));
        QVERIFY(view.cards().empty());
        QCOMPARE(view.header()->titleLabel()->text(), QStringLiteral("Local servers"));

        // Ports in one order, projects in another: the cards follow the store.
        machine.set({{3000, q_, "rails s"},
                     {3001, p_ + "/web", "vite --port 3001"},
                     {3002, p_, ""},
                     {3003, "/elsewhere", "python3 -m http.server"},
                     {3004, q_, "node ~/.claude/plugins/x/server.js"}});
        QVERIFY(scanned(monitor));
        QVERIFY(!view.emptyState()->isVisibleTo(&view));
        // Five servers make four cards: 3001, in a subfolder of p, and 3002 go to p, 3000 to q,
        // 3003 to the outside card. 3004 runs in q's folder, but its command line puts it among
        // the tools.
        const auto cards = view.cards();
        QCOMPARE(cards.size(), std::size_t{4});
        QCOMPARE(cards[0]->title(), QString::fromStdString(p.name));
        QCOMPARE(cards[0]->countText(), QStringLiteral("2"));
        QCOMPARE(cards[1]->title(), QString::fromStdString(q.name));
        QCOMPARE(cards[2]->title(), QStringLiteral("Outside your projects"));
        QCOMPARE(cards[3]->title(), QStringLiteral("Background tools"));
        QCOMPARE(cards[3]->note(), localized("servers.tools.note"));
        QCOMPARE(cards[0]->note(), QString());
        const auto rows = cards[0]->rows();
        QCOMPARE(rows[0]->addressLabel()->text(), QStringLiteral("localhost:3001"));
        QCOMPARE(rows[0]->frameworkLabel()->text(), QStringLiteral("Vite"));
        QCOMPARE(rows[0]->commandLabel()->toolTip(), QStringLiteral("vite --port 3001"));
        QCOMPARE(rows[1]->addressLabel()->text(), QStringLiteral("localhost:3002"));
        QCOMPARE(cards[1]->rows()[0]->frameworkLabel()->text(), QStringLiteral("Rails"));

        // Hover brings the open and copy buttons.
        ServerRow* row = rows[0];
        QVERIFY(!row->openButton()->isVisibleTo(row) && row->stopButton()->isVisibleTo(row));
        row->setHovering(true);
        QVERIFY(row->openButton()->isVisibleTo(row) && row->copyButton()->isVisibleTo(row));
        row->setHovering(false);

        // The stop button only asks; Keep running leaves the server alone.
        row->stopButton()->click();
        // A guarded pointer, because the popover is deleted once it is answered: the pointer turns
        // null then, and the wait below looks for that.
        QPointer<StopServerPopover> popover = row->stopPopover();
        QVERIFY(popover && popover->isVisible());
        QCOMPARE(monitor.servers().size(), std::size_t{5});
        emit popover->keepRow()->clicked();
        QTRY_VERIFY(!popover);
        QCOMPARE(monitor.servers().size(), std::size_t{5});

        // The red row stops it, and its row goes at once.
        row->stopButton()->click();
        popover = row->stopPopover();
        QVERIFY(popover);
        // Taken from the machine before the answer, so that the scan after the stop does not bring
        // the server back.
        machine.set({{3000, q_, "rails s"}, {3002, p_, ""}, {3003, "/elsewhere", "python3 -m http.server"},
                     {3004, q_, "node ~/.claude/plugins/x/server.js"}});
        emit popover->stopRow()->clicked();
        QCOMPARE(monitor.servers().size(), std::size_t{4});
        // Cards and rows are fetched from the view again, since the ones held above may have been
        // replaced when the list changed.
        QCOMPARE(view.cards()[0]->rows().size(), std::size_t{1});
        QCOMPARE(view.cards()[0]->rows()[0]->addressLabel()->text(), QStringLiteral("localhost:3002"));
        QCOMPARE(view.cards()[0]->countText(), QStringLiteral("1"));
        // A server without a command line: no second line, the process's name as its label.
        QVERIFY(!view.cards()[0]->rows()[0]->commandLabel()->isVisibleTo(view.cards()[0]->rows()[0]));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning(), 10000);
        // The rescan comes some time after the stop. This pause lets it begin and the next line
        // lets it end, while the view and the monitor are still there to take the result.
        QTest::qWait(900);  // the stop's rescan
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isScanning(), 10000);
    }
};

ORVANE_APP_TEST(ServersViewsTest);
#include "servers_views_test.moc"
