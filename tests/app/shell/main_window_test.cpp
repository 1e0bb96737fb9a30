/*
 * Tests the main window at two levels: once as a widget inside the test process, then as the built
 * executable run in a child process. The child runs get an environment whose home, data and config
 * folders lie in a temporary folder, so files written there beforehand are the program's input and
 * files read afterwards are its result. The restore test encodes a state file, starts the program,
 * ends it with SIGTERM and reads the same file back. Its two data rows differ in a settings file
 * that turns restoring off.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "app/shell/main_window.hpp"
#include "core/shell/state_file.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/orvane_process.hpp"

namespace {

// The executable's own home and XDG folders, so that it never touches the
// real ones.
QProcessEnvironment privateEnvironment(const QTemporaryDir& root) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The folders are made here because callers write start-up files into home/ afterwards, and
    // QFile::open creates no missing folder.
    for (const char* name : {"home", "data", "config"}) QDir().mkpath(root.filePath(QString::fromUtf8(name)));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    // No bus: no other Orvane to hand over to. A fresh catalogue cache: no fetch.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), orvane::testing::noBusAddress(root.path()));
    orvane::testing::writeFreshCatalogueCache(root.filePath(QStringLiteral("data")));
    return env;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsTitledOrvane() {
        orvane::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvane"));
    }

    // The real executable starts offscreen, with its shell in a home of its
    // own, and quits cleanly when asked.
    void executableStartsAndQuitsCleanly() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcess p;
        p.setProcessEnvironment(privateEnvironment(root));
        p.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(!p.waitForFinished(1500));  // still running: the window is up
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        // A process that leaves SIGTERM at its default action is reported as CrashExit, so a
        // normal exit with code 0 shows that the program handled the signal and ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // A saved session really starts again when the program starts (with no
    // pane to show it yet); quitting saves it once more and ends it.
    void executableRestoresSavedSessionsAndEndsThemOnQuit_data() {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore on") << true;
        QTest::newRow("restore.enabled false") << false;
    }
    void executableRestoresSavedSessionsAndEndsThemOnQuit() {
        QFETCH(bool, restore);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString project = root.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(project));
        const QString marker = QDir(project).filePath(QStringLiteral("restored.pid"));

        orvane::SavedState saved;
        const orvane::Project p{orvane::Uuid::random(), "project", project.toStdString(), 0, std::nullopt};
        saved.projects = {p};
        orvane::RestorableSession session;
        session.kind = orvane::SessionKind::service;
        session.title = "server";
        // `$$` is the shell's process id and `exec` keeps it, so the number in the file is also
        // that of the `sleep`. The relative file name makes the marker appear only if the session
        // runs in the project's folder.
        session.command = "echo $$ > restored.pid; exec sleep 120";
        saved.restorable[p.id] = {session};
        const auto bytes = orvane::StateFile::encode(saved);
        QVERIFY(bytes);
        const QString stateFile = root.filePath(QStringLiteral("data/Orvane/state.json"));
        QVERIFY(QDir().mkpath(QFileInfo(stateFile).path()));
        QFile out(stateFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes->data(), static_cast<qint64>(bytes->size()));
        out.close();

        // Must come before the loop below, since this call creates the home folder the start-up
        // files go into.
        const auto env = privateEnvironment(root);
        const QString loginRead = root.filePath(QStringLiteral("login-read"));
        // Bash as a login shell reads `.bash_profile` ahead of `.profile`, and zsh reads
        // `.zprofile`, so the touch happens under either shell.
        for (const char* name : {".bash_profile", ".zprofile", ".profile"}) {
            QFile profile(QDir(root.filePath(QStringLiteral("home"))).filePath(QString::fromUtf8(name)));
            QVERIFY(profile.open(QIODevice::WriteOnly));
            profile.write("touch '" + QFile::encodeName(loginRead) + "'\n");
        }
        if (!restore) {
            const QString settings = root.filePath(QStringLiteral("config/Orvane/settings.json"));
            QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"restore.enabled": false})");
        }

        // Declared after `root`, so it is destroyed first: when a check fails and returns early,
        // QProcess kills the child before the temporary folder is removed.
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(app.waitForStarted(10000));
        if (!restore) {
            // Nothing was started, so the save at quit keeps no session.
            // The login capture starts once the store is built, after the quit
            // handler: the login shell reading its start-up file says it is up.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(loginRead), 30000);
            ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
            QVERIFY(app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
            QFile in(stateFile);
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QJsonObject state = QJsonDocument::fromJson(in.readAll()).object();
            QCOMPARE(state[QStringLiteral("restorable")].toArray().size(), 0);
            QCOMPARE(state[QStringLiteral("projects")].toArray().size(), 1);
            QVERIFY(!QFile::exists(marker));
            return;
        }
        // Waits for content, not mere existence: the redirection creates the file empty before
        // `echo` writes to it. A missing file also has size 0.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(marker).size() > 0, 30000);
        QFile pidFile(marker);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pidFile.readAll().trimmed().toInt();
        // toInt() gives 0 for unreadable text, and kill(0, 0) would succeed by probing the test's
        // own process group.
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing; it only reports whether the process exists.
        QVERIFY(::kill(pid, 0) == 0);

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        // An ended process still answers signal 0 until its parent reaps it, hence the retries.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 20000);

        QFile in(stateFile);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QJsonArray restorable = QJsonDocument::fromJson(in.readAll()).object()[QStringLiteral("restorable")].toArray();
        // The map is stored as a flat array of key, value, so one project gives 2 entries: its id
        // at 0 and its list of sessions at 1.
        QCOMPARE(restorable.size(), 2);
        const QJsonObject again = restorable.at(1).toArray().at(0).toObject();
        QCOMPARE(again[QStringLiteral("command")].toString(), QString::fromStdString(*session.command));
        QCOMPARE(again[QStringLiteral("title")].toString(), QStringLiteral("server"));
    }
};

ORVANE_APP_TEST(MainWindowTest);
#include "main_window_test.moc"
