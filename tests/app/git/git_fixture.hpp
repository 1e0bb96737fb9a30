// Real git on throwaway repositories: a temporary HOME with a test
// .gitconfig (no system or user configuration is read), and helpers that set
// repositories up through the shell and wait for the runner's futures.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "tests/app/test_files.hpp"

namespace orvane::testing {

class GitHome {
public:
    GitHome() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL"})
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qunsetenv("GIT_CONFIG_GLOBAL");
        QFile config(home_.filePath(".gitconfig"));
        if (config.open(QIODevice::WriteOnly)) {
            config.write("[user]\n\tname = Test\n\temail = test@example.com\n"
                         "[init]\n\tdefaultBranch = main\n"
                         "[advice]\n\tdetachedHead = false\n"
                         // The four-argument diff must be told apart from the
                         // one with rename detection.
                         "[diff]\n\trenames = false\n");
        }
    }
    ~GitHome() {
        for (const auto& s : saved_) {
            if (s.wasSet) qputenv(s.name, s.value);
            else qunsetenv(s.name);
        }
    }
    GitHome(const GitHome&) = delete;
    GitHome& operator=(const GitHome&) = delete;

    [[nodiscard]] bool valid() const { return home_.isValid(); }
    [[nodiscard]] QString path() const { return home_.path(); }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir home_;
    QList<Saved> saved_;
};

// Runs a shell command in `folder` for setting a test up; its output.
inline QByteArray sh(const QString& folder, const QString& command) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("set -e; ") + command});
    p.waitForFinished(30000);
    const QByteArray out = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning("setup command failed: %s\n%s", qPrintable(command), out.constData());
    return out;
}

// What git itself says, on both outputs, to `arguments` run in `folder`,
// trimmed: its refusals are in the machine's language, which the program
// passes on as they are.
inline QString gitSays(const QString& folder, const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("git"), arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).trimmed();
}

// A new repository with one commit of "a.txt" on main.
inline QString makeRepository(const QTemporaryDir& root, const QString& name) {
    const QString folder = root.filePath(name);
    QDir().mkpath(folder);
    sh(folder, QStringLiteral("git init -q && printf 'one\\ntwo\\n' > a.txt && git add a.txt && git commit -qm init"));
    return folder;
}

// Waits, with the event loop running, for the future's result.
template <typename T>
T await(const QFuture<T>& future, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired()) QTest::qWait(5);
    if (!future.isFinished()) {
        QTest::qFail("the future did not finish", __FILE__, __LINE__);
        return T{};
    }
    return future.result();
}

}  // namespace orvane::testing
