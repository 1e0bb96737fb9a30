// The tools manager against real login shells (bash and zsh) in a temporary
// HOME whose start-up files greet and set PATH to a test bin folder holding
// fake claude, codex and npm and otherwise only sh and head, so the
// machine's own tools and npm are never found and no test reaches a registry.
#include "app/agents/tools_manager.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <QThreadPool>

#include <signal.h>

#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;

using namespace orvane;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray versionTool(const QByteArray& version) {
    return "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version + "'; echo 'second line'; fi\n";
}

// Gone, or a zombie left to a parent that does not reap.
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    const QByteArray text = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = text.lastIndexOf(')');
    return text.isEmpty() || (close > 0 && text.mid(close + 2, 1) == "Z");
}

// Delivers every result the workers posted: they never wait on the main thread.
void drainWorkers() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

const std::string kInstallHeader = "$ npm install -g @google/gemini-cli\n";
const std::string kInstallOutput = "fetch 10%\rfetch 100%\r\nnpm warn deprecated glob@7\ncafé\n";

}  // namespace

class ToolsManagerTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    QString bin_, home_, offPath_;
    QString shell_;
    std::optional<std::vector<std::string>> captured_;
    std::vector<std::string> processEnvironment_;

    ToolsInputs inputs() const {
        ToolsInputs in;
        in.loginShell = shell_.toStdString();
        in.homeFolder = home_.toStdString();
        in.loginEnvironment = captured_;
        in.processEnvironment = processEnvironment_;
        return in;
    }

    std::unique_ptr<ToolsManager> makeManager(ToolsTimeLimits limits = {}) {
        auto manager = std::make_unique<ToolsManager>([this] { return inputs(); }, limits);
        // The fake npm writes its next part once the log shows the last one,
        // so that the two come in reads of their own.
        connect(manager.get(), &ToolsManager::installLogChanged, this, [this, m = manager.get()] {
            const QString log = QString::fromStdString(m->installLog());
            if (log.contains(QStringLiteral("fetch 10%")) && !log.contains(QStringLiteral("fetch 100%")))
                writeFile(home_ + "/npm-shown-1", "");
            if (log.contains(QStringLiteral("caf")) && !log.contains(QStringLiteral("café")))
                writeFile(home_ + "/npm-shown-2", "");
        });
        return manager;
    }

    void useShell(const QString& name) {
        shell_ = QStandardPaths::findExecutable(name);
        if (shell_.isEmpty()) QSKIP("shell not installed");
    }

    void addShellRows() {
        QTest::addColumn<QString>("shell");
        QTest::newRow("bash") << QStringLiteral("bash");
        QTest::newRow("zsh") << QStringLiteral("zsh");
    }

    void probe(ToolsManager& manager) {
        QSignalSpy finished(&manager, &ToolsManager::probeFinished);
        manager.refresh();
        QVERIFY(finished.wait(30000));
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        bin_ = root_.filePath(QStringLiteral("bin"));
        home_ = root_.filePath(QStringLiteral("home"));
        offPath_ = root_.filePath(QStringLiteral("npm-global"));
        QVERIFY(QDir().mkpath(bin_) && QDir().mkpath(home_) && QDir().mkpath(offPath_));
        QVERIFY(QFile::link(QStringLiteral("/bin/sh"), bin_ + "/sh"));
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("head")), bin_ + "/head"));
        // Start-up files that talk, one line looking almost like a probe line.
        const QByteArray profile = "PATH='" + QFile::encodeName(bin_) + "'; export PATH\n"
                                   "echo 'Hello from the profile'\necho 'OV:claude::missing'\n";
        for (const char* name : {".bash_profile", ".zprofile", ".zshrc"}) {
            writeFile(home_ + "/" + QString::fromUtf8(name), profile);
        }
        // npm install -g: progress with carriage returns, a warning on stderr and
        // an "é" split across two writes, then the tool and an exit by mode.
        const QByteArray tool = versionTool("9.9.9 (fake)").replace("\n", "\\n").replace("'", "'\\''");
        writeFile(bin_ + "/npm",
                  "#!/bin/sh\n"
                  "read mode < \"$HOME/npm-mode\"\n"
                  "[ \"$1 $2 $3\" = 'install -g @google/gemini-cli' ] || exit 9\n"
                  "shown=\"$HOME/npm-shown\"; /bin/rm -f \"$shown\"-1 \"$shown\"-2\n"
                  "printf 'fetch 10%%\\r'; until [ -e \"$shown\"-1 ]; do /bin/sleep 0.01; done\n"
                  "printf 'fetch 100%%\\r\\n'\n"
                  "echo 'npm warn deprecated glob@7' >&2\n"
                  "printf 'caf\\303'; until [ -e \"$shown\"-2 ]; do /bin/sleep 0.01; done\n"
                  "printf '\\251\\n'\n"
                  "dest='" + QFile::encodeName(bin_) + "'\n"
                  "case \"$mode\" in\n"
                  "  fail) exit 243 ;;\n"
                  "  hang) exec /bin/sleep 30 ;;\n"
                  "  offpath) dest='" + QFile::encodeName(offPath_) + "' ;;\n"
                  "esac\n"
                  "printf '" + tool + "' > \"$dest/gemini\"; /bin/chmod +x \"$dest/gemini\"\n",
                  true);
        writeFile(bin_ + "/claude", versionTool("2.0.14 (Claude Code)"), true);
        writeFile(bin_ + "/codex", versionTool("codex-cli 0.46.0"), true);
        // Even a shell that skipped the start-up files finds only the fakes.
        processEnvironment_ = {"HOME=" + home_.toStdString(), "PATH=" + bin_.toStdString(), "LANG=C.UTF-8"};
    }

    void init() {
        QFile::remove(bin_ + "/gemini");
        QFile::remove(offPath_ + "/gemini");
        captured_.reset();
    }

    // One login shell: versions from the first line of --version, gemini and
    // npm-less states from the lines, the greeting ignored.
    void refreshDetectsFromTheLoginShell_data() { addShellRows(); }
    void refreshDetectsFromTheLoginShell() {
        QFETCH(QString, shell);
        useShell(shell);
        auto manager = makeManager();
        QSignalSpy npm(manager.get(), &ToolsManager::npmAvailableChanged);
        manager->refresh();
        QCOMPARE(manager->states().at("claude"), ToolState::checking());
        QVERIFY(!manager->isInstalled(SessionKind::claude));
        QVERIFY(manager->isInstalled(SessionKind::shell));
        QVERIFY(manager->isConnected(SessionKind::service));
        QVERIFY(!manager->npmAvailable());
        QSignalSpy finished(manager.get(), &ToolsManager::probeFinished);
        QVERIFY(finished.wait(30000));

        const auto& states = manager->states();
        QCOMPARE(states.size(), std::size_t{3});
        QCOMPARE(states.at("claude"), ToolState::installed("2.0.14 (Claude Code)"));
        QCOMPARE(states.at("codex"), ToolState::installed("codex-cli 0.46.0"));
        QCOMPARE(states.at("gemini"), ToolState::missing());
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(true));
        QVERIFY(manager->isInstalled(SessionKind::codex));
        QVERIFY(!manager->isInstalled(SessionKind::gemini));

        // A new refresh keeps what is known while it runs, and npm is unknown again.
        manager->refresh();
        QCOMPARE(manager->states().at("claude"), ToolState::installed("2.0.14 (Claude Code)"));
        QVERIFY(!manager->npmAvailable());
        QVERIFY(finished.wait(30000));
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(true));
        drainWorkers();
    }

    // A login shell that does not speak sh (fish) is never handed the script:
    // /bin/sh runs it with the PATH the login environment captured.
    void nonPosixShellRunsShWithTheCapturedPath() {
        QVERIFY(QDir().mkpath(root_.filePath(QStringLiteral("fish"))));
        shell_ = root_.filePath(QStringLiteral("fish/fish"));
        writeFile(shell_, "#!/bin/sh\necho OV::claude::missing\nexit 1\n", true);
        captured_ = std::vector<std::string>{"PATH=" + bin_.toStdString()};
        const auto saved = processEnvironment_;
        processEnvironment_ = {"HOME=" + home_.toStdString(), "PATH=/nonexistent"};
        auto manager = makeManager();
        probe(*manager);
        processEnvironment_ = saved;
        QCOMPARE(manager->states().at("claude"), ToolState::installed("2.0.14 (Claude Code)"));
        QCOMPARE(manager->states().at("codex"), ToolState::installed("codex-cli 0.46.0"));
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(true));
        drainWorkers();
    }

    // A hanging --version: the probe ends at its limit, its whole group is
    // killed, and what arrived before counts.
    void hangingVersionEndsAtTheLimit() {
        useShell(QStringLiteral("bash"));
        const QString pidFile = home_ + "/hang.pid";
        QFile::remove(pidFile);
        writeFile(bin_ + "/claude",
                  "#!/bin/sh\nif [ \"$1\" = --version ]; then echo $$ > \"$HOME/hang.pid\"; exec /bin/sleep 60; fi\n",
                  true);
        auto manager = makeManager({.probe = std::chrono::milliseconds(1500)});
        probe(*manager);
        writeFile(bin_ + "/claude", versionTool("2.0.14 (Claude Code)"), true);
        QCOMPARE(manager->states().at("claude"), ToolState::installed());
        QCOMPARE(manager->states().at("codex"), ToolState::installed("codex-cli 0.46.0"));
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(true));
        const pid_t pid = readFile(pidFile).trimmed().toInt();
        QVERIFY(pid > 0);
        QTRY_VERIFY(ended(pid));
        drainWorkers();
    }

    // A shell that cannot start: everything still checking is missing, npm false.
    void shellThatDoesNotStart() {
        shell_ = root_.filePath(QStringLiteral("gone/bash"));
        auto manager = makeManager();
        probe(*manager);
        for (const auto& tool : AgentTool::all()) QCOMPARE(manager->states().at(std::string(tool.id)), ToolState::missing());
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(false));
        drainWorkers();
    }

    // A superseded probe's lines and end are dropped: the first probe here is a
    // slow fake shell that reports everything missing after the second ended.
    void supersededProbeIsDropped() {
        const QString slow = root_.filePath(QStringLiteral("slow/sh"));
        QVERIFY(QDir().mkpath(root_.filePath(QStringLiteral("slow"))));
        writeFile(slow,
                  "#!/bin/sh\n/bin/sleep 1\necho OV::claude::missing\necho OV::npm::missing\n", true);
        shell_ = slow;
        auto manager = makeManager();
        QSignalSpy finished(manager.get(), &ToolsManager::probeFinished);
        manager->refresh();
        useShell(QStringLiteral("bash"));
        manager->refresh();
        drainWorkers();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(manager->states().at("claude"), ToolState::installed("2.0.14 (Claude Code)"));
        QCOMPARE(manager->npmAvailable(), std::optional<bool>(true));
    }

    // Logins from files under HOME and key variables, in one step; values of
    // the environment are only tested for presence.
    void refreshAuthAppliesThreeResultsAtOnce() {
        useShell(QStringLiteral("bash"));
        QVERIFY(QDir().mkpath(home_ + "/.claude") && QDir().mkpath(home_ + "/.gemini") &&
                QDir().mkpath(home_ + "/.codex"));
        writeFile(home_ + "/.claude/.credentials.json", "");  // empty still counts
        writeFile(home_ + "/.codex/config.toml", "model = \"x\"\n");
        auto manager = makeManager();
        QSignalSpy changed(manager.get(), &ToolsManager::authStatesChanged);
        QSignalSpy applied(manager.get(), &ToolsManager::loginsApplied);

        captured_ = std::vector<std::string>{"GEMINI_API_KEY=test-value", "OPENAI_API_KEY="};
        processEnvironment_.push_back("OPENAI_API_KEY_OLD=x");
        manager->refreshAuth();
        processEnvironment_.pop_back();
        QCOMPARE(manager->authStates().at("codex"), AuthState::checking);
        QCOMPARE(changed.count(), 1);
        QVERIFY(applied.wait(10000));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(manager->authStates().at("claude"), AuthState::connected);
        QCOMPARE(manager->authStates().at("codex"), AuthState::notConnected);
        QCOMPARE(manager->authStates().at("gemini"), AuthState::connected);
        QVERIFY(manager->isConnected(SessionKind::claude));
        QVERIFY(!manager->isConnected(SessionKind::codex));

        // Results change when the files and variables do; a known state shows until then.
        QFile::remove(home_ + "/.claude/.credentials.json");
        writeFile(home_ + "/.gemini/google_accounts.json", "{}");
        writeFile(home_ + "/.codex/auth.json", "{}");
        captured_.reset();
        manager->refreshAuth();
        QCOMPARE(manager->authStates().at("claude"), AuthState::connected);
        QVERIFY(applied.wait(10000));
        QCOMPARE(manager->authStates().at("claude"), AuthState::notConnected);
        QCOMPARE(manager->authStates().at("codex"), AuthState::connected);
        QCOMPARE(manager->authStates().at("gemini"), AuthState::connected);
        QDir(home_ + "/.gemini").removeRecursively();
        QDir(home_ + "/.codex").removeRecursively();
        QDir(home_ + "/.claude").removeRecursively();
        drainWorkers();
    }

    // The log streams what the command prints (stderr merged, carriage returns
    // kept, a split character whole), closes with the exit, and the read-back
    // decides the state.
    void installStreamsAndReadsBack_data() {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("installed");
        const QString notOnPath = QStringLiteral(
            "\n✓ Installed\n“gemini” is installed but not on the login shell’s PATH: add npm’s global bin folder to "
            "PATH in your shell’s start-up files.\n");
        QTest::newRow("bash ok") << "bash" << QByteArray("ok") << "\n✓ Installed\n" << true;
        QTest::newRow("zsh ok") << "zsh" << QByteArray("ok") << "\n✓ Installed\n" << true;
        QTest::newRow("exit 243") << "bash" << QByteArray("fail") << "\n✗ Failed (code 243)\n" << false;
        QTest::newRow("not on PATH") << "bash" << QByteArray("offpath") << notOnPath << false;
    }
    void installStreamsAndReadsBack() {
        QFETCH(QString, shell);
        QFETCH(QByteArray, mode);
        QFETCH(QString, ending);
        QFETCH(bool, installed);
        useShell(shell);
        writeFile(home_ + "/npm-mode", mode + "\n");
        auto manager = makeManager();
        std::vector<std::string> seen;
        connect(manager.get(), &ToolsManager::installLogChanged, manager.get(),
                [&] { seen.push_back(manager->installLog()); });
        QSignalSpy finished(manager.get(), &ToolsManager::installFinished);

        manager->install("gemini");
        QCOMPARE(manager->states().at("gemini"), ToolState::installing());
        QCOMPARE(manager->installLog(), kInstallHeader);
        QVERIFY(!manager->isInstalled(SessionKind::gemini));
        QSignalSpy states(manager.get(), &ToolsManager::statesChanged);
        manager->install("gemini");  // ignored while installing
        QCOMPARE(manager->installLog(), kInstallHeader);
        QCOMPARE(states.count(), 0);
        manager->install("npm");  // no row: nothing runs
        QCOMPARE(manager->states().size(), std::size_t{1});

        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("gemini"));
        // The shell's own start-up talk comes first, as the shell printed it.
        const QString log = QString::fromStdString(manager->installLog());
        QVERIFY2(log.startsWith(QString::fromStdString(kInstallHeader)), qPrintable(log));
        QVERIFY2(log.endsWith(QString::fromStdString(kInstallOutput) + ending), qPrintable(log));
        // Shown as it arrived: the half of "é" was held back, never replaced.
        QVERIFY(std::ranges::any_of(seen, [](const std::string& shown) { return shown.ends_with("\ncaf"); }));
        QVERIFY(std::ranges::none_of(seen, [](const std::string& shown) { return shown.find("\xEF\xBF\xBD") != shown.npos; }));
        QCOMPARE(manager->states().at("gemini"),
                 installed ? ToolState::installed("9.9.9 (fake)") : ToolState::missing());
        drainWorkers();
    }

    // An install past its limit ends as a killed exit; a shell that does not
    // start logs its error and no closing line; the read-back runs in both.
    void installFailuresEndTheLog() {
        useShell(QStringLiteral("bash"));
        writeFile(home_ + "/npm-mode", "hang\n");
        auto manager = makeManager({.install = std::chrono::milliseconds(2000)});
        QSignalSpy finished(manager.get(), &ToolsManager::installFinished);
        manager->install("gemini");
        QVERIFY(finished.wait(30000));
        QVERIFY2(manager->installLog().ends_with("café\n\n✗ Failed (code 137)\n"), manager->installLog().c_str());
        QCOMPARE(manager->states().at("gemini"), ToolState::missing());

        shell_ = root_.filePath(QStringLiteral("gone/bash"));
        manager->install("codex");
        QVERIFY(finished.wait(30000));
        // The system's own words for the cause, in its language.
        QCOMPARE(manager->installLog(),
                 "$ npm install -g @openai/codex\n\nError: " + std::string(std::strerror(ENOENT)) + "\n");
        QCOMPARE(manager->states().at("codex"), ToolState::missing());
        drainWorkers();
    }
};

ORVANE_APP_TEST(ToolsManagerTest);
#include "tools_manager_test.moc"
