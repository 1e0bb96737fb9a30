// The monitor inside the application: its count reaches the sidebar's
// live value and its ports the new-task sheet's plan.
#include <QPushButton>
#include <QTest>

#include "app/git/worktree_sheet.hpp"
#include "app/servers/servers_strip.hpp"
#include "app/servers/servers_view.hpp"
#include "app/shell/app_shell.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::GraphRig;

// Runs the application's window with the monitor's commands and probe scripted, so that its list
// does not depend on what the machine is running. The scripts go into the rig's options because
// the monitor already exists once the rig is built.
class ServerWiringTest : public QObject {
    Q_OBJECT

private slots:
    void theCountAndThePortsReachTheSidebarAndTheTaskSheet() {
        QTemporaryDir root;
        GraphRig::Options options;
        ServerMonitorOptions servers;
        // A server on 3000, the task's first choice of port.
        servers.run = [](const std::string& program, const std::vector<std::string>& arguments) -> std::string {
            // In lsof's field output p is the pid, c the command and n the name: node as 4242,
            // listening on port 3000 at every address. Other commands get an empty answer, so this
            // server has no folder and no command line.
            if (program == "lsof" && arguments == ServerScan::listenerArguments()) return "p4242\ncnode\nn*:3000\n";
            return "";
        };
        servers.probe = [](std::int64_t) { return true; };
        servers.followApplicationState = false;
        options.servers = servers;
        GraphRig rig(root, options);
        QVERIFY(rig.show());
        ServerMonitor* monitor = rig.graph->shell().servers();
        QVERIFY(monitor != nullptr);
        // Waits for the first scan to be applied, so that port 3000 is known as taken before the
        // sheet makes its plan.
        QTRY_COMPARE(rig.graph->shell().serverCount().value(), std::optional<double>(1));

        QTemporaryDir repos;
        const orvane::testing::GitHome git;
        const QString repo = git.makeRepository(repos, QStringLiteral("shop"));
        AppStore& store = rig.store();
        const Project p = *store.addProject(repo.toStdString());
        store.selectProject(p.id);
        store.setPanelShown(AppStore::Panel::worktree, true);
        auto* sheet = qobject_cast<WorktreeSheet*>(rig.root().worktreeSheet());
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->planCard()->isVisible(), 30000);
        // The scripted server holds 3000, so the plan moves on to the next port.
        QCOMPARE(sheet->planRow("worktree.plan.ports"), QStringLiteral("PORT=3001"));
        sheet->cancelButton()->click();
    }

    // The strip over the workspace of a project with servers, never over a
    // panel; the servers panel is the registered one.
    void theStripAndThePanelLiveInTheWindow() {
        QTemporaryDir root;
        // Canonical, so that the project's path and the folder the scripted lsof reports are the
        // same text; the server belongs to the project by its folder.
        const std::string folder = QDir(root.path()).canonicalPath().toStdString() + "/shop";
        QDir().mkpath(QString::fromStdString(folder));
        GraphRig::Options options;
        ServerMonitorOptions servers;
        servers.run = [folder](const std::string& program, const std::vector<std::string>& arguments) -> std::string {
            // Three questions are told apart: ps gets the command line, lsof with the listener
            // arguments the port, and any other call the working directory.
            if (program == "ps") return "4242 node next dev\n";
            if (arguments == ServerScan::listenerArguments()) return "p4242\ncnode\nn*:3000\n";
            return "p4242\nfcwd\nn" + folder + "\n";
        };
        servers.probe = [](std::int64_t) { return true; };
        servers.followApplicationState = false;
        options.servers = servers;
        GraphRig rig(root, options);
        QVERIFY(rig.show());
        AppStore& store = rig.store();
        const Project p = *store.addProject(folder);
        ServersStrip* strip = rig.root().serversStrip();
        QVERIFY(strip != nullptr);
        // The project exists but is not selected yet, and the strip shows only the current
        // project's servers.
        QVERIFY(!strip->isVisible());
        store.selectProject(p.id);
        QTRY_VERIFY(strip->isVisible());
        QCOMPARE(strip->chips().size(), std::size_t{1});
        QVERIFY(strip->y() < rig.root().contentWidget()->y());

        store.setPanelShown(AppStore::Panel::servers, true);
        // Checked without waiting: the strip has to be hidden by the time setPanelShown() returns.
        QVERIFY(!strip->isVisible());
        auto* view = qobject_cast<ServersView*>(rig.root().contentWidget());
        QVERIFY(view != nullptr);
        QCOMPARE(view->cards().size(), std::size_t{1});
        // The project is still selected and its server still listed, so closing the panel brings
        // the strip back.
        view->header()->closeButton()->click();
        QVERIFY(strip->isVisible());
    }
};

ORVANE_APP_TEST(ServerWiringTest);
#include "server_wiring_test.moc"
