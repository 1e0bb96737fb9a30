// The monitor inside the application: its count reaches the sidebar's
// live value and its ports the new-task sheet's plan.
#include <QPushButton>
#include <QTest>

#include "app/git/worktree_sheet.hpp"
#include "app/shell/app_shell.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::GraphRig;

class ServerWiringTest : public QObject {
    Q_OBJECT

private slots:
    void theCountAndThePortsReachTheSidebarAndTheTaskSheet() {
        QTemporaryDir root;
        GraphRig::Options options;
        ServerMonitorOptions servers;
        // A server on 3000, the task's first choice of port.
        servers.run = [](const std::string& program, const std::vector<std::string>& arguments) -> std::string {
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
        QTRY_COMPARE(rig.graph->shell().serverCount().value(), std::optional<double>(1));

        QTemporaryDir repos;
        const QString repo = orvane::testing::makeRepository(repos, QStringLiteral("shop"));
        AppStore& store = rig.store();
        const Project p = *store.addProject(repo.toStdString());
        store.selectProject(p.id);
        store.setPanelShown(AppStore::Panel::worktree, true);
        auto* sheet = qobject_cast<WorktreeSheet*>(rig.root().worktreeSheet());
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->planCard()->isVisible(), 30000);
        QCOMPARE(sheet->planRow("worktree.plan.ports"), QStringLiteral("PORT=3001"));
        sheet->cancelButton()->click();
    }
};

ORVANE_APP_TEST(ServerWiringTest);
#include "server_wiring_test.moc"
