#include "app/sessions/login_env.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <algorithm>

#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;

namespace {

using Entries = std::vector<std::string>;

bool has(const Entries& entries, const std::string& entry) {
    return std::ranges::find(entries, entry) != entries.end();
}

// Gone, or a zombie left to a parent that does not reap (a container's init).
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

}  // namespace

class LoginEnvTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;

    // What the program would hand the capture: this process's environment
    // with the test's HOME and `extra` on top.
    Entries environment(const Entries& extra = {}) const {
        Entries out;
        for (const std::string& entry : orvane::processEnvironment()) {
            if (!entry.starts_with("HOME=")) out.push_back(entry);
        }
        out.push_back("HOME=" + home_.path().toStdString());
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    }
    std::optional<Entries> capture(const QString& shell,
                                   std::chrono::milliseconds limit = orvane::LoginEnv::defaultTimeLimit) const {
        return orvane::LoginEnv::capture(shell.toStdString(), environment(), limit);
    }

    QString fakeShell(const char* name, const QByteArray& body) {
        const QString path = home_.filePath(QString::fromUtf8(name));
        writeFile(path, "#!/bin/sh\n" + body, true);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Start-up files of bash, zsh and sh that talk before the marker, NULs included.
        const QByteArray profile = "printf 'Welcome back!\\n\\000OV-ENV\\000STALE=1\\000'\n"
                                   "export ORVANE_LOGIN_MARK='from profile'\n";
        for (const char* name : {".bash_profile", ".zprofile", ".profile"}) {
            writeFile(home_.filePath(QString::fromUtf8(name)), profile);
        }
        writeFile(home_.filePath(QStringLiteral(".zshrc")), "echo 'zshrc says hi'\n");
    }

    void realShellsIgnoreWhatStartUpFilesPrint_data() {
        QTest::addColumn<QString>("shell");
        for (const char* name : {"bash", "zsh", "dash"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromUtf8(name));
            if (!path.isEmpty()) QTest::newRow(name) << path;
        }
    }
    void realShellsIgnoreWhatStartUpFilesPrint() {
        QFETCH(QString, shell);
        auto env = orvane::LoginEnv::capture(
            shell.toStdString(), environment({"ORVANE_DESKTOP=kept", "DESKTOP_STARTUP_ID=orvane-1", "QT_ORVANE_TEST=1"}));
        QVERIFY(env);
        QVERIFY(has(*env, "ORVANE_LOGIN_MARK=from profile"));
        QVERIFY(has(*env, "HOME=" + home_.path().toStdString()));
        QVERIFY(!has(*env, "STALE=1"));
        // The shell starts from what a session inherits, not this process's own variables.
        QVERIFY(has(*env, "ORVANE_DESKTOP=kept"));
        QVERIFY(std::ranges::none_of(*env, [](const std::string& e) {
            return e.starts_with("DESKTOP_STARTUP_ID=") || e.starts_with("QT_ORVANE_TEST=");
        }));
        QVERIFY(std::ranges::none_of(*env, [](const std::string& e) { return e.empty() || e.find('=') == e.npos; }));
    }

    void failuresGiveNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status 1 after a full environment") << QByteArray("printf '\\000OV-ENV\\000'; env -0; exit 1\n");
        QTest::newRow("no marker") << QByteArray("env -0\n");
        QTest::newRow("nothing after the marker") << QByteArray("printf 'x\\000OV-ENV\\000junk\\000'\n");
        QTest::newRow("killed") << QByteArray("printf '\\000OV-ENV\\000A=1\\000'; kill -9 $$\n");
    }
    void failuresGiveNothing() {
        QFETCH(QByteArray, body);
        QVERIFY(!capture(fakeShell("shell", body)));
    }

    // tcsh does not take "-l -i -c": the capture goes through /bin/sh.
    void cshFamilyIsCapturedThroughSh() {
        const QString tcsh = fakeShell("tcsh", "exit 1\n");
        const auto env = capture(tcsh);
        QVERIFY(env);
        QVERIFY(has(*env, "HOME=" + home_.path().toStdString()));
    }

    void missingShellGivesNothing() {
        QVERIFY(!capture(home_.filePath(QStringLiteral("no-such-shell"))));
    }

    // A shell that never ends, or a background job holding the output open:
    // the capture gives up at its limit and ends the whole group.
    void timeLimitEndsTheShellAndItsJobs_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("hanging shell") << QByteArray("echo $$ > \"$HOME/pids\"; sleep 30\n");
        QTest::newRow("job keeps the output") << QByteArray(
            "sleep 30 & echo $! > \"$HOME/pids\"; printf '\\000OV-ENV\\000A=1\\000'; exit 0\n");
    }
    void timeLimitEndsTheShellAndItsJobs() {
        QFETCH(QByteArray, body);
        QFile::remove(home_.filePath(QStringLiteral("pids")));
        QVERIFY(!capture(fakeShell("slow", body), std::chrono::milliseconds(500)));
        QFile pids(home_.filePath(QStringLiteral("pids")));
        QVERIFY(pids.open(QIODevice::ReadOnly));
        const pid_t pid = pids.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        QTRY_VERIFY(ended(pid));
    }

    // The result of the user's own login shell arrives on the main thread.
    void warmUpStoresTheCapture() {
        orvane::LoginEnvironment login;
        auto done = login.warmUp(orvane::loginShellPath(), environment());
        QVERIFY(!login.captured());  // readers see none while it runs
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 30000);
        const auto& env = login.captured();
        QVERIFY(env);
        QVERIFY(has(*env, "ORVANE_LOGIN_MARK=from profile"));
        QVERIFY(has(*env, "HOME=" + home_.path().toStdString()));
    }

    // A capture that ends after its holder went keeps nothing and touches nothing.
    void aCaptureOutlivingItsHolderIsDropped() {
        QFuture<void> done;
        {
            orvane::LoginEnvironment login;
            done = login.warmUp(orvane::loginShellPath(), environment());
        }
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 30000);
    }
};

ORVANE_APP_TEST(LoginEnvTest);
#include "login_env_test.moc"
