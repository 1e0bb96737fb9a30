#include "app/agents/login_session.hpp"

#include <QTest>

#include "tests/app/app_test_main.hpp"

using namespace orvane;

class LoginSessionTest : public QObject {
    Q_OBJECT
private slots:
    void startsInTheChosenProjectOrOpensTheLauncher() {
        struct Started {
            SessionKind kind;
            std::string project;
            std::optional<std::string> command;
            std::string title;
        };
        const Project web = Project::make("/srv/web", 0);
        const Project docs = Project::make("/srv/docs", 1);
        struct Case {
            const char* name;
            const AgentTool& tool;
            std::optional<Project> selected;
            std::vector<Project> projects;
            std::optional<Started> expected;  // none: the launcher opens
        };
        const auto tools = AgentTool::all();
        const std::vector<Case> cases{
            {"codex in the selected project", tools[1], docs, {web, docs}, Started{SessionKind::codex, "/srv/docs", "codex login", "Connect Codex"}},
            {"claude: the kind's default command", tools[0], std::nullopt, {web, docs},
             Started{SessionKind::claude, "/srv/web", std::nullopt, "Connect Claude Code"}},
            {"no project", tools[2], std::nullopt, {}, std::nullopt},
        };
        for (const auto& c : cases) {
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
            if (!c.expected) continue;
            QCOMPARE(started[0].kind, c.expected->kind);
            QCOMPARE(started[0].project, c.expected->project);
            QCOMPARE(started[0].command, c.expected->command);
            QCOMPARE(started[0].title, c.expected->title);
        }
        QCOMPARE(loginSessionTitle(AppLanguage::fr, tools[1]), std::string("Connecter Codex"));
    }
};

ORVANE_APP_TEST(LoginSessionTest);
#include "login_session_test.moc"
