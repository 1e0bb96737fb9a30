// Real git on throwaway repositories: a temporary HOME with a test
// .gitconfig, and an environment over it (no system or user configuration
// is read) that the services under test and the set-up commands run in.
// Nothing here changes this process's own environment.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "app/git/git.hpp"
#include "tests/app/test_files.hpp"

namespace orvane::testing {

class GitHome {
public:
    GitHome() {
        environment_.insert(QStringLiteral("HOME"), home_.path());
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        environment_.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment_.remove(QStringLiteral("GIT_CONFIG_GLOBAL"));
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
    GitHome(const GitHome&) = delete;
    GitHome& operator=(const GitHome&) = delete;

    [[nodiscard]] bool valid() const { return home_.isValid(); }
    [[nodiscard]] QString path() const { return home_.path(); }

    // This process's environment with the test's HOME and configuration
    // ("KEY=value"), what a service is handed in place of the application's.
    [[nodiscard]] std::vector<std::string> environment() const {
        std::vector<std::string> out;
        for (const QString& entry : environment_.toStringList()) out.push_back(entry.toStdString());
        return out;
    }
    [[nodiscard]] const QProcessEnvironment& processEnvironment() const { return environment_; }
    [[nodiscard]] Git::Runner runner(std::chrono::milliseconds timeLimit = Git::defaultTimeLimit) const {
        return Git::Runner(environment(), timeLimit);
    }

    // Runs a shell command in `folder` for setting a test up; its output.
    QByteArray sh(const QString& folder, const QString& command) const {
        QProcess p;
        p.setProcessEnvironment(environment_);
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
    [[nodiscard]] QString says(const QString& folder, const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(environment_);
        p.setWorkingDirectory(folder);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("git"), arguments);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAll()).trimmed();
    }

    // A new repository with one commit of "a.txt" on main.
    QString makeRepository(const QTemporaryDir& root, const QString& name) const {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        sh(folder, QStringLiteral("git init -q && printf 'one\\ntwo\\n' > a.txt && git add a.txt && git commit -qm init"));
        return folder;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

// `environment` with the programs in `folder` before those of its PATH.
inline std::vector<std::string> withPathFirst(std::vector<std::string> environment, const QString& folder) {
    std::string path = "PATH=" + folder.toStdString();
    for (std::string& entry : environment) {
        if (!entry.starts_with("PATH=")) continue;
        entry = path + ":" + entry.substr(5);
        return environment;
    }
    environment.push_back(path);
    return environment;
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
