/*
 * Checks where a login session starts, at two levels. The first test hands startLoginSession a
 * host made of callbacks that only record what they were asked, so a table of cases can compare
 * the chosen project, command and title without any process. The second passes a real AppStore and
 * reads the result back from its sessions and its launcher panel. There the steps build on one
 * another: no project yet, then a selected one, then a second agent beside the first.
 */
#include "app/agents/login_session.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

class LoginSessionTest : public QObject {
    Q_OBJECT
private slots:
    void startsInTheChosenProjectOrOpensTheLauncher() {
        struct Started {
            SessionKind kind;
            std::string project;
            // Empty means that no command is passed on and the session kind's own default applies,
            // as the claude row expects.
            std::optional<std::string> command;
            std::string title;
        };
        const Project web = Project::make("/srv/web", 0);
        const Project docs = Project::make("/srv/docs", 1);
        struct Case {
            const char* name;
            // A reference into the tools list below, which therefore has to be declared before the
            // cases and outlive the loop.
            const AgentTool& tool;
            std::optional<Project> selected;
            std::vector<Project> projects;
            std::optional<Started> expected;  // none: the launcher opens
        };
        const auto tools = AgentTool::all();
        // The selected project wins over list order: docs is taken although web comes first. With
        // nothing selected the first project, web, is used, and with an empty list nothing starts.
        const std::vector<Case> cases{
            {"codex in the selected project", tools[1], docs, {web, docs}, Started{SessionKind::codex, "/srv/docs", "codex login", "Connect Codex"}},
            {"claude: the kind's default command", tools[0], std::nullopt, {web, docs},
             Started{SessionKind::claude, "/srv/web", std::nullopt, "Connect Claude Code"}},
            {"no project", tools[2], std::nullopt, {}, std::nullopt},
        };
        for (const auto& c : cases) {
            // Fresh for each row, because the callbacks capture both by reference and the counts
            // below are for a single call.
            std::vector<Started> started;
            int launcher = 0;
            LoginSessionHost host;
            host.selectedProject = [&] { return c.selected; };
            host.projects = [&] { return c.projects; };
            host.startSession = [&](SessionKind kind, const Project& project, std::optional<std::string> command,
                                    std::string title) {
                started.push_back({kind, project.path, std::move(command), std::move(title)});
            };
            host.showLauncher = [&] { ++launcher; };
            startLoginSession(c.tool, host, AppLanguage::en);
            QCOMPARE(launcher, c.expected ? 0 : 1);
            QCOMPARE(started.size(), c.expected ? std::size_t{1} : std::size_t{0});
            // A launcher row has recorded no session, so started[0] below would be out of range.
            // For the other rows the size check has already left the test if the entry is missing.
            if (!c.expected) continue;
            QCOMPARE(started[0].kind, c.expected->kind);
            QCOMPARE(started[0].project, c.expected->project);
            QCOMPARE(started[0].command, c.expected->command);
            QCOMPARE(started[0].title, c.expected->title);
        }
        // The title follows the language passed in: the same tool gives "Connect Codex" in the
        // English rows above.
        QCOMPARE(loginSessionTitle(AppLanguage::fr, tools[1]), std::string("Connecter Codex"));
    }

    // Through the real store, over a temporary home and data folder, with
    // fake agents that stay up until they are ended.
    void theStoreStartsTheSessionOrShowsTheLauncher() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(root.filePath(QStringLiteral("home"))));
        for (const char* name : {"claude", "codex"}) {
            QFile f(bin + "/" + QString::fromUtf8(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The doubled backslashes reach the script as \r\n for its printf to interpret. exec
            // puts sleep in the shell's place, so each agent stays one process, and it ends by
            // itself after 120 seconds at the latest.
            f.write("#!/bin/sh\nprintf 'agent up\\r\\n'\nexec sleep 120\n");
            f.close();
            // Without the execute bit the shell could not run the fakes by name.
            QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        }
        AppStore::Services services;
        services.dataFolder = QFile::encodeName(root.filePath(QStringLiteral("data"))).toStdString();
        services.sessionInputs = [&] {
            SessionInputs in;
            in.terminalFont = orvane::testing::pinnedTerminalFont();
            // The folder of the fakes comes first, so claude and codex are found there before any
            // installed in the system folders.
            in.loginEnvironment = std::vector<std::string>{"PATH=" + bin.toStdString() + ":/usr/bin:/bin"};
            in.loginShell = "/bin/bash";
            in.locale = "C.UTF-8";
            in.homeFolder = root.filePath(QStringLiteral("home")).toStdString();
            return in;
        };
        services.applicationActive = [] { return false; };
        services.captureLoginEnvironment = false;
        services.followApplicationState = false;
        {
            // The inner block destroys the store before services, bin and root, which its input
            // callback refers to, and before the temporary folder is removed.
            AppStore store(services);
            const auto tools = AgentTool::all();
            startLoginSession(store, tools[1]);
            QVERIFY(store.isPanelShown(AppStore::Panel::launcher));
            QVERIFY(store.sessions().empty());
            // Hidden again so that the check at the end shows that neither of the later starts
            // opened it.
            store.setPanelShown(AppStore::Panel::launcher, false);

            QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("web"))) && QDir().mkpath(root.filePath(QStringLiteral("docs"))));
            const Project web = *store.addProject(root.filePath(QStringLiteral("web")).toStdString());
            const Project docs = *store.addProject(root.filePath(QStringLiteral("docs")).toStdString());
            // docs was added second, so a session that lands there follows the selection and not
            // the first entry of the list.
            store.selectProject(docs.id);
            startLoginSession(store, tools[1]);
            QCOMPARE(store.sessions().size(), std::size_t{1});
            const SessionController* codex = store.sessions().back();
            QCOMPARE(codex->kind(), SessionKind::codex);
            QVERIFY(codex->projectID() == docs.id);
            QCOMPARE(codex->command(), std::optional<std::string>("codex login"));
            QCOMPARE(codex->displayTitle(), std::string("Connect Codex"));
            QCOMPARE(codex->workingDirectory(), root.filePath(QStringLiteral("docs")).toStdString());

            startLoginSession(store, tools[0]);
            QCOMPARE(store.sessions().size(), std::size_t{2});
            const SessionController* claude = store.sessions().back();
            QCOMPARE(claude->kind(), SessionKind::claude);
            // No explicit command here either, matching the claude row of the table test.
            QCOMPARE(claude->command(), std::optional<std::string>());
            QCOMPARE(claude->displayTitle(), std::string("Connect Claude Code"));
            QVERIFY(!store.isPanelShown(AppStore::Panel::launcher));
            (void)web;
            store.prepareForTermination();
        }
    }
};

ORVANE_APP_TEST(LoginSessionTest);
#include "login_session_test.moc"
