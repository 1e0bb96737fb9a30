/*
 * Runs real git through Git::run and the queries built on it, and compares status, text and error
 * with what git should have said. initTestCase builds a GitHome and one repository that several
 * tests share; tests that need particular branches or changes make a repository of their own. The
 * sh helper prepares state directly, outside the code under test, while git() supplies the runner
 * handed to it. Calls answer through a future, so await keeps the event loop turning until the
 * result is there.
 */
#include "app/git/git.hpp"

#include <QDirIterator>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"

using namespace orvane;
using orvane::testing::await;

namespace {

// Processes whose command line holds `marker` and that have not ended (a
// zombie left to a parent that does not reap counts as ended).
QStringList livingWith(const QByteArray& marker) {
    // Entries without a readable cmdline, such as /proc/sys or a process that ended since the
    // directory was listed, are skipped rather than treated as errors.
    QStringList found;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(marker)) continue;
        QFile stat(dir + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The stat line reads "12 (sleep) S 1 ...", and the name in parentheses may itself hold
        // spaces or a ')'. Searching from the end finds the closing one: here it is at 9, so the
        // state letter is at 11.
        const qsizetype close = text.lastIndexOf(')');
        // A process that vanished before the read leaves an empty text, lastIndexOf gives -1, and
        // it is not counted as living.
        if (close > 0 && text.mid(close + 2, 1) != "Z") found << dir;
    }
    return found;
}

// `environment` with each "KEY=value" of `entries` in place of its key's.
std::vector<std::string> setting(std::vector<std::string> environment, std::initializer_list<std::string> entries) {
    for (const std::string& entry : entries) {
        // The key keeps its '=', so "PATH=/tmp/x" replaces "PATH=..." and leaves a longer name
        // such as "PATH_INFO=..." alone. Each entry must hold an '=': without one npos + 1 wraps
        // to 0, and the empty key matches the whole environment.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        // Erasing before appending also drops duplicates, so the new entry is the single one for
        // its key.
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(key); });
        environment.push_back(entry);
    }
    return environment;
}

}  // namespace

// Qt Test calls the private slots in declared order and feeds the rows of a _data slot to the slot
// of the same name.
class GitRunnerTest : public QObject {
    Q_OBJECT
private:
    // Null before initTestCase and after cleanupTestCase; git() and sh() dereference it, so they
    // work only in between.
    std::unique_ptr<orvane::testing::GitHome> home_;
    QTemporaryDir root_;
    // The first test adds an empty commit here, so later tests must not count on the number of
    // commits or on HEAD's message.
    QString repo_;

    [[nodiscard]] Git::Runner git() const { return home_->runner(); }
    QByteArray sh(const QString& folder, const QString& command) const { return home_->sh(folder, command); }

private slots:
    void initTestCase() {
        home_ = std::make_unique<orvane::testing::GitHome>();
        QVERIFY(home_->valid() && root_.isValid());
        // A set-up command that fails only prints a warning, and the folder is returned all the
        // same; a broken repository would show up in the tests that use it.
        repo_ = home_->makeRepository(root_, QStringLiteral("repo"));
    }
    void cleanupTestCase() { home_.reset(); }

    // The answer comes on the main thread, which keeps serving events while
    // git runs; the arguments reach git as they are.
    void answersOnTheMainThreadWithArgumentsUnchanged() {
        // git waits for a file that only the event loop's timer creates: a
        // blocking run would never return.
        const QString release = root_.filePath(QStringLiteral("release-nap"));
        bool ticked = false;
        QTimer::singleShot(50, this, [&] {
            ticked = true;
            QFile file(release);
            QVERIFY(file.open(QIODevice::WriteOnly));
        });
        // An alias that begins with "!" is run by git through a shell, which lets a plain git call
        // last as long as the test wants: it polls every 10 ms for the release file.
        auto nap = Git::run(git(), {"-c", "alias.nap=!until [ -e '" + release.toStdString() + "' ]; do sleep 0.01; done", "nap"},
                            repo_.toStdString());
        // The event loop has not run since the timer was set, so the release file cannot exist yet
        // and git must still be waiting.
        QVERIFY(!nap.isFinished());
        QThread* answeredOn = nullptr;
        std::optional<Git::Output> output;
        Git::whenReady(nap, this, [&](Git::Output o) {
            answeredOn = QThread::currentThread();
            output = std::move(o);
        });
        QTRY_VERIFY_WITH_TIMEOUT(output.has_value(), 20000);
        QVERIFY(ticked);
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(output->status, 0);

        // A leading dash, quotes, a double space, a variable, backticks and a glob: any shell on
        // the way would change at least one of them.
        const std::string message = R"(-x "y" z  $HOME `id` *)";
        QCOMPARE(await(Git::run(git(), {"commit", "--allow-empty", "-m", message}, repo_.toStdString())).status, 0);
        // The first newline is the one git stores at the end of the message, the second is git
        // log's own after the entry.
        QCOMPARE(sh(repo_, QStringLiteral("git log -1 --format=%B")), QByteArray::fromStdString(message) + "\n\n");
    }

    void environmentKeepsGitOnTheGivenFolder() {
        const QString other = home_->makeRepository(root_, QStringLiteral("other"));
        // The variables that name a repository point at the other one, and the interactive
        // settings have the opposite of the expected values, so a variable passed through
        // unchanged would show below.
        const Git::Runner runner(setting(
            home_->environment(),
            {"GIT_EDITOR=vim", "GIT_TERMINAL_PROMPT=1", "GIT_OPTIONAL_LOCKS=1", "GIT_DIR=" + other.toStdString() + "/.git",
             "GIT_WORK_TREE=" + other.toStdString(), "GIT_INDEX_FILE=" + other.toStdString() + "/.git/index",
             "GIT_OBJECT_DIRECTORY=" + other.toStdString() + "/.git/objects", "GIT_COMMON_DIR=" + other.toStdString() + "/.git",
             "GIT_NAMESPACE=elsewhere", "GIT_ALTERNATE_OBJECT_DIRECTORIES=" + other.toStdString() + "/.git/objects",
             "ORVANE_TEST_KEPT=yes"}));

        // git var prints the editor git would start. The program "true" exits at once with
        // success, so a command that wants an editor cannot hang.
        QCOMPARE(await(Git::run(runner, {"var", "GIT_EDITOR"}, repo_.toStdString())).text, std::string("true\n"));
        const Git::Output top = await(Git::run(runner, {"rev-parse", "--show-toplevel"}, repo_.toStdString()));
        // git prints the folder with symbolic links resolved, so the expected path is made
        // canonical too, for a temporary directory reached through a link.
        QCOMPARE(QString::fromStdString(top.text).trimmed(), QDir(repo_).canonicalPath());

        // The alias prints the environment that git's own children receive, which is where the
        // replaced and removed variables can be seen.
        const std::string env = await(Git::run(runner, {"-c", "alias.env=!env", "env"}, repo_.toStdString())).text;
        for (const char* entry : {"GIT_TERMINAL_PROMPT=0\n", "GIT_OPTIONAL_LOCKS=0\n", "GIT_EDITOR=true\n", "ORVANE_TEST_KEPT=yes\n"})
            QVERIFY2(env.find(entry) != std::string::npos, entry);
        // A name counts only at the start of a line, after a newline or at offset 0, which is what
        // rfind(gone, 0) tests; a longer name ending in the same letters does not match.
        for (const char* gone : {"GIT_WORK_TREE=", "GIT_INDEX_FILE=", "GIT_OBJECT_DIRECTORY=", "GIT_COMMON_DIR=",
                                 "GIT_NAMESPACE=", "GIT_ALTERNATE_OBJECT_DIRECTORIES=", "GIT_EDITOR=vim", "GIT_TERMINAL_PROMPT=1", "GIT_OPTIONAL_LOCKS=1"})
            QVERIFY2(env.find(std::string("\n") + gone) == std::string::npos && env.rfind(gone, 0) != 0, gone);
        // git sets GIT_DIR for an alias itself: it names this repository.
        QVERIFY(env.find(other.toStdString()) == std::string::npos);
    }

    void failuresAndOutputs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("errorPart");
        const QString missing = root_.filePath(QStringLiteral("no/such/folder"));
        // A working folder that does not exist gives the same answer as a missing git: status -1
        // and the fixed text, not a status from git.
        QTest::newRow("folder missing") << QStringList{"status"} << missing << -1 << QByteArray() << QByteArray("git introuvable");
        // git looks for a repository in the folder and its parents, not in subfolders, so the root
        // that contains "repo" is outside of one. The expected error is asked from git itself
        // because its language varies.
        QTest::newRow("not a repository") << QStringList{"rev-parse", "HEAD"} << root_.path() << 128 << QByteArray()
                                          << home_->says(root_.path(), {"rev-parse", "HEAD"}).toUtf8();
        // Octal 377 and 376 are the bytes FF and FE, which UTF-8 does not allow; each becomes
        // U+FFFD, bytes EF BF BD. The literal is split before "b", which would otherwise be read
        // as another hex digit of the escape.
        QTest::newRow("invalid UTF-8") << QStringList{"-c", "alias.bad=!printf 'a\\377b'; printf '\\376' >&2", "bad"} << repo_ << 0
                                       << QByteArray("a\xEF\xBF\xBD" "b") << QByteArray("\xEF\xBF\xBD");
        // As a glob, "*.txt" would list a.txt; the empty output shows that it was taken as a file
        // name.
        QTest::newRow("a pathspec is literal") << QStringList{"ls-files", "--", "*.txt"} << repo_ << 0 << QByteArray()
                                               << QByteArray();
    }
    void failuresAndOutputs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(int, status);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, errorPart);
        std::vector<std::string> args;
        for (const QString& a : arguments) args.push_back(a.toStdString());
        const Git::Output out = await(Git::run(git(), args, folder.toStdString()));
        QCOMPARE(out.status, status);
        QCOMPARE(QByteArray::fromStdString(out.text), text);
        // An empty errorPart is found in any text, so such rows make no claim about the error
        // output.
        QVERIFY2(out.error.find(errorPart.toStdString()) != std::string::npos, out.error.c_str());
        if (status == -1) QCOMPARE(out.error, std::string(Git::notFoundError));
    }

    void gitMissingFromPath() {
        QTemporaryDir emptyBin;
        // setting() drops the inherited PATH, so the empty folder is the whole search path.
        const Git::Runner runner(setting(home_->environment(), {"PATH=" + emptyBin.path().toStdString()}));
        QCOMPARE(await(Git::run(runner, {"status"}, repo_.toStdString())), (Git::Output{-1, "", "git introuvable"}));
    }

    // A git kept busy past the limit, by a child that ignores the terminate
    // request: killed after the grace period and reaped, nothing left behind.
    void timeLimit() {
        // An odd duration doubles as a marker to look for in command lines, and about 61 seconds
        // outlasts every wait in this test.
        const QByteArray marker = "61.4242";
        // A signal ignored through trap stays ignored in the programs the shell starts, so the
        // sleep does not react to the terminate request either.
        const Git::Output out = await(
            Git::run(home_->runner(std::chrono::milliseconds(1000)),
                     {"-c", "alias.nap=!trap '' TERM; sleep " + marker.toStdString(), "nap"}, repo_.toStdString()));
        QCOMPARE(out, (Git::Output{-1, "", "git: délai dépassé"}));
        // The processes may take a moment to disappear after the answer. Five seconds is too short
        // for the sleep to end by itself, so an empty list means it was killed.
        QTRY_VERIFY_WITH_TIMEOUT(livingWith(marker).isEmpty(), 5000);
    }

    void baseBranch_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // The clone's origin/HEAD names develop, and it wins although a local main exists as well.
        QTest::newRow("origin/HEAD before main") << "git clone -q ../upstream . && git branch main origin/main" << "develop";
        // From "origin/release/2" only "origin/" is removed; cutting at the last slash would give
        // "2".
        QTest::newRow("only the remote's name goes")
            << "git clone -q ../upstream . && git checkout -q -b release/2 && "
               "git update-ref refs/remotes/origin/release/2 HEAD && git remote set-head origin release/2"
            << "release/2";
        // No local release/2 exists here, so the name keeps its remote, since the short one would
        // name no branch.
        QTest::newRow("the remote branch without a local one")
            << "git clone -q ../upstream . && git update-ref refs/remotes/origin/release/2 HEAD && "
               "git remote set-head origin release/2"
            << "origin/release/2";
        // Without a remote, master wins even though develop exists and is checked out.
        QTest::newRow("master before develop")
            << "git init -q -b develop && git commit -q --allow-empty -m i && git branch master" << "master";
        // With no remote and none of the usual names, the branch checked out is the answer.
        QTest::newRow("the current branch") << "git init -q -b trunk && git commit -q --allow-empty -m i" << "trunk";
        // A detached HEAD has no branch name to offer, so the answer falls back to "main" although
        // no such branch exists.
        QTest::newRow("detached") << "git init -q -b trunk && git commit -q --allow-empty -m i && git checkout -q --detach"
                                  << "main";
        QTest::newRow("no repository") << "true" << "main";
    }
    void baseBranch() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // symbolic-ref moves HEAD to develop, which a clone then records as origin/HEAD. The
        // folder sits beside "work", which is why the rows clone from ../upstream.
        sh(dir.path(), QStringLiteral("mkdir upstream && cd upstream && git init -q && git commit -q --allow-empty -m i && "
                                      "git branch develop && git symbolic-ref HEAD refs/heads/develop"));
        const QString folder = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(folder);
        sh(folder, setup);
        QCOMPARE(QString::fromStdString(await(Git::baseBranch(git(), folder.toStdString()))), expected);
    }

    void branchQueries() {
        QTemporaryDir dir;
        const QString repo = home_->makeRepository(dir, QStringLiteral("r"));
        // With a tag also called main, git may shorten the branch to "heads/main" to tell them
        // apart; the list must still hold the plain name.
        sh(repo, QStringLiteral("git branch feature/x && git tag main"));
        QCOMPARE(await(Git::localBranches(git(), repo.toStdString())), (std::set<std::string>{"feature/x", "main"}));
        // Outside a repository the answer is an empty set, not an error.
        QCOMPARE(await(Git::localBranches(git(), dir.path().toStdString())), std::set<std::string>{});
        QCOMPARE(await(Git::currentBranch(git(), dir.path().toStdString())), std::nullopt);
        sh(repo, QStringLiteral("git tag -d main && git checkout -q feature/x"));
        QCOMPARE(await(Git::currentBranch(git(), repo.toStdString())), std::optional<std::string>("feature/x"));
        sh(repo, QStringLiteral("git checkout -q --detach"));
        QCOMPARE(await(Git::currentBranch(git(), repo.toStdString())), std::nullopt);
    }

    void changeCheckAndAncestry() {
        QTemporaryDir dir;
        const QString repo = home_->makeRepository(dir, QStringLiteral("r"));
        QCOMPARE(await(Git::hasUncommittedChanges(git(), repo.toStdString())), false);
        // An untracked file already counts as an uncommitted change.
        orvane::testing::writeFile(repo + QStringLiteral("/new.txt"), "x");
        QCOMPARE(await(Git::hasUncommittedChanges(git(), repo.toStdString())), true);
        // False is also the answer when the folder is gone, so false alone does not prove that a
        // worktree is clean.
        QCOMPARE(await(Git::hasUncommittedChanges(git(), dir.filePath(QStringLiteral("gone")).toStdString())), false);

        // The merge of done is a fast-forward, so main ends on its commit; open then gets one
        // commit that main lacks.
        sh(repo, QStringLiteral("git checkout -q -b done && git commit -q --allow-empty -m d && git checkout -q main && "
                                "git merge -q --no-edit done && git checkout -q -b open && git commit -q --allow-empty -m o && "
                                "git checkout -q main"));
        QCOMPARE(await(Git::isAncestor(git(), "done", "main", repo.toStdString())), true);
        QCOMPARE(await(Git::isAncestor(git(), "open", "main", repo.toStdString())), false);
        // An unknown name gives false, the same as a branch that is not merged.
        QCOMPARE(await(Git::isAncestor(git(), "no-such-branch", "main", repo.toStdString())), false);
    }
};

ORVANE_APP_TEST(GitRunnerTest);

#include "git_test.moc"
