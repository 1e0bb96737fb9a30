#include "app/git/worktree_service.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/stat.h>

#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/posted_events.hpp"

using namespace orvane;
using orvane::testing::writeFile;

namespace {

// Hands `start` a callback that stores the answer, then runs the event loop until it has come. T
// must have a default value, which is returned after a timeout has marked the test as failed.
template <typename T, typename Start>
T awaitDone(Start start) {
    std::optional<T> answer;
    start([&](T value) { answer = std::move(value); });
    // On failure the QTRY macro executes a bare return, which a function returning T does not
    // allow; inside the lambda it leaves just the lambda.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000); }();
    return answer.value_or(T{});
}

QString trimmed(const QByteArray& bytes) { return QString::fromUtf8(bytes).trimmed(); }

}  // namespace

class WorktreeServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orvane::testing::GitHome> home_;
    QTemporaryDir bin_;
    std::unique_ptr<WorktreeService> service_;

    QByteArray sh(const QString& folder, const QString& command) const { return home_->sh(folder, command); }
    QString makeRepository(const QTemporaryDir& root, const QString& name) const { return home_->makeRepository(root, name); }

    Project project(const QString& folder) {
        Project p = Project::make(folder.toStdString(), 0);
        return p;
    }

    // The service's plan for `task` in `p`, from its own context.
    WorktreePlan planFor(const Project& p, const std::string& task, std::unordered_set<int> taken = {}) {
        // Everything but the task comes from the service's own look at the repository, so the plan
        // depends on the files and branches present at this moment.
        const auto context = awaitDone<WorktreeService::PlanContext>([&](auto done) {
            service_->planContext(p, taken, this, done);
        });
        Worktree::PlanInput input;
        input.task = task;
        input.repositoryPath = context.repositoryPath;
        input.baseBranch = context.baseBranch;
        input.topLevelEntries = context.entries;
        input.entrySizes = context.sizes;
        input.existingBranches = context.branches;
        input.takenPorts = context.takenPorts;
        return Worktree::plan(input);
    }

    std::optional<std::string> create(const WorktreePlan& plan, const Project& p) {
        // The answer is itself optional: awaitDone's outer optional tells "not answered yet" from
        // an answer of nullopt, which means that no worktree was made.
        return awaitDone<std::optional<std::string>>([&](auto done) { service_->create(plan, p, done); });
    }

    void refreshed(const Project& p) {
        bool done = false;
        // Connected before the refresh starts, so the signal cannot be missed; signals for other
        // projects are ignored.
        auto connection = connect(service_.get(), &WorktreeService::entriesChanged, this,
                                  [&](const Uuid& id) { done = done || id == p.id; });
        service_->refresh(p);
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // The lambda refers to the local `done`, so the connection must not outlive this call.
        disconnect(connection);
    }

    // The path must match exactly. One that is not listed gives a default entry rather than a
    // failure, so a wrong name shows up only in what the service makes of it.
    WorktreeEntry entryAt(const Project& p, const std::string& path) {
        for (const auto& e : service_->appWorktrees(p))
            if (e.path == path) return e;
        return {};
    }

private slots:
    void initTestCase() {
        home_ = std::make_unique<orvane::testing::GitHome>();
        QVERIFY(home_->valid());
        // The login shell stands in: it checks it is asked with "-l -c".
        writeFile(bin_.filePath("test-shell"),
                  "#!/bin/sh\n[ \"$1\" = -l ] && [ \"$2\" = -c ] || exit 97\nexec /bin/sh -c \"$3\"\n");
        // The script writes its arguments into the current folder, so the one file proves both how
        // yarn was called and where.
        writeFile(bin_.filePath("yarn"), "#!/bin/sh\necho \"$@\" > yarn-ran\n");
        for (const char* name : {"test-shell", "yarn"}) ::chmod(bin_.filePath(QString::fromUtf8(name)).toUtf8().constData(), 0755);
        WorktreeService::Options options;
        options.environment = orvane::testing::withPathFirst(home_->environment(), bin_.path());
        options.shell = bin_.filePath("test-shell").toStdString();
        service_ = std::make_unique<WorktreeService>(options, nullptr);
    }
    void cleanupTestCase() {
        // Work may still be running in either pool, so both are drained before the service and the
        // home folder are destroyed.
        Git::pool()->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        service_.reset();
        home_.reset();
    }

    void listsOnlyTheProgramsOwnWorktrees() {
        QTemporaryDir dir;
        const Project none = project(dir.path());
        refreshed(none);
        // A folder without a repository has a listing that is empty, which is not the same as
        // having no listing yet.
        QVERIFY(service_->entries(none.id) && service_->entries(none.id)->empty());

        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        sh(repo, QStringLiteral("git worktree add -q -b feature/x ../x && git worktree add -q -b orvane/fix ../fix && "
                                "git worktree add -q --detach ../d"));
        const Project p = project(repo);
        refreshed(p);
        // The main checkout is an entry too: one plus the three added worktrees makes four.
        QCOMPARE(service_->entries(p.id)->size(), std::size_t(4));
        // Of the four, feature/x, the detached one and the main checkout are left out; the orvane/
        // branch remains.
        const auto mine = service_->appWorktrees(p);
        QCOMPARE(mine.size(), std::size_t(1));
        QCOMPARE(mine[0].branch, std::optional<std::string>("orvane/fix"));
    }

    // Every step is seen; git's .env stays, the local files come over as
    // they are (a link stays a link, mode bits kept); yarn runs in the new
    // folder through the login shell.
    void createsCopiesAndSetsUp() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        // The .env is committed as TRACKED=1 and then edited to LOCAL=1, while .env.local, .npmrc
        // and certs are made after the commit and stay untracked. The two links point at a key
        // outside the repository.
        sh(repo, QStringLiteral("printf 'TRACKED=1\\n' > .env && printf '{}' > package.json && : > yarn.lock && "
                                "git add -A && git commit -qm files && printf 'LOCAL=1\\n' > .env && "
                                "printf 'secret\\n' > .env.local && chmod 600 .env.local && "
                                "printf 'key\\n' > ../key && ln -s ../key .npmrc && mkdir certs && "
                                "ln -s ../../key certs/link && printf 'c\\n' > certs/c.pem"));
        const Project p = project(repo);
        const WorktreePlan plan = planFor(p, "Fix login on mobile!");
        // The yarn.lock next to package.json is what leads to yarn here.
        QCOMPARE(plan.setupCommands, std::vector<std::string>{"yarn install"});
        // The task becomes a lower-case name with dashes and without the "!", in a folder beside
        // the repository, grouped under the repository's own name.
        QCOMPARE(plan.path, (dir.path() + "/.orvane-worktrees/shop/fix-login-on-mobile").toStdString());

        std::vector<WorktreeService::Step> steps;
        // step() is read inside the handler to record the state at each signal; read after the
        // creation, it would give the last one.
        connect(service_.get(), &WorktreeService::stepChanged, this, [&](const Uuid& id) {
            if (id == p.id) steps.push_back(*service_->step(id));
        });
        // The spy is in place before the creation starts, because the new listing may be announced
        // before or after the path is returned.
        QSignalSpy listed(service_.get(), &WorktreeService::entriesChanged);
        const auto path = create(plan, p);
        // Recording ends here so that the second creation below adds nothing to `steps`.
        disconnect(service_.get(), &WorktreeService::stepChanged, this, nullptr);
        QCOMPARE(path, std::optional<std::string>(plan.path));
        using K = WorktreeService::Step::Kind;
        const std::vector<WorktreeService::Step> expected{
            {K::creating, {}}, {K::copyingFiles, {}}, {K::installing, "yarn install"}, {K::ready, {}}};
        QCOMPARE(steps, expected);
        QCOMPARE(QString::fromStdString(steps[2].label()), QStringLiteral("Running yarn install"));

        const QString wt = QString::fromStdString(*path);
        QCOMPARE(trimmed(sh(wt, QStringLiteral("git branch --show-current"))), QStringLiteral("orvane/fix-login-on-mobile"));
        // The committed version, not the LOCAL=1 edit: a file the checkout already brought is not
        // overwritten by the copy.
        QCOMPARE(trimmed(sh(wt, QStringLiteral("cat .env"))), QStringLiteral("TRACKED=1"));
        QCOMPARE(trimmed(sh(wt, QStringLiteral("cat .env.local"))), QStringLiteral("secret"));
        // The mask keeps the user, group and other bits and drops Qt's separate owner bits;
        // comparing with the source file avoids writing the mode down twice.
        QCOMPARE(QFileInfo(wt + "/.env.local").permissions() & 0x0777, QFileInfo(repo + "/.env.local").permissions() & 0x0777);
        // The relative target ../key leads nowhere from the new folder, but isSymLink looks at the
        // link itself and so holds for a dangling one.
        QVERIFY(QFileInfo(wt + "/.npmrc").isSymLink());
        QVERIFY(QFileInfo(wt + "/certs/link").isSymLink());
        QVERIFY(QFile::exists(wt + "/certs/c.pem"));
        QCOMPARE(trimmed(sh(wt, QStringLiteral("cat yarn-ran"))), QStringLiteral("install"));
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 30000);
        QCOMPARE(service_->appWorktrees(p).size(), std::size_t(1));

        // The same branch again: git's own words, no folder.
        const auto again = create(plan, p);
        // The branch exists since the first creation, so git refuses and there is no path to
        // return.
        QCOMPARE(again, std::nullopt);
        QCOMPARE(service_->step(p.id)->kind, K::failed);
        // Just the presence of a text is checked, since git's wording depends on the machine's
        // language.
        QVERIFY(!service_->step(p.id)->text.empty());
    }

    void setupCommands_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("ready");
        // A failed first command stops the rest and still gives the folder.
        QTest::newRow("false first") << QStringList{"false", "touch second"} << false;
        // Stdin is /dev/null (cat ends), both outputs are drained.
        QTest::newRow("flood") << QStringList{"cat; head -c 30000000 /dev/zero; head -c 30000000 /dev/zero >&2", "true"}
                               << true;
    }
    // Both rows expect a folder. The flood writes 30 MB to each output, far more than a pipe
    // holds, so the command would block for good if either one were left unread.
    void setupCommands() {
        QFETCH(QStringList, commands);
        QFETCH(bool, ready);
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        const Project p = project(repo);
        // Done before the listener below is connected, so this listing's signal is not mistaken
        // for one caused by the creation.
        refreshed(p);
        WorktreePlan plan = planFor(p, "setup");
        for (const QString& c : commands) plan.setupCommands.push_back(c.toStdString());
        bool listed = false;
        auto connection = connect(service_.get(), &WorktreeService::entriesChanged, this,
                                  [&](const Uuid& id) { listed = listed || id == p.id; });
        const auto path = create(plan, p);
        // A failed set-up command does not undo the worktree: the path is returned and the step
        // alone tells of the failure.
        QCOMPARE(path, std::optional<std::string>(plan.path));
        const auto step = *service_->step(p.id);
        if (ready) {
            QCOMPARE(step.kind, WorktreeService::Step::Kind::ready);
        } else {
            QCOMPARE(step.kind, WorktreeService::Step::Kind::failed);
            QCOMPARE(QString::fromStdString(step.label()), QStringLiteral("false failed, finish it in the terminal"));
            QVERIFY(!QFile::exists(QString::fromStdString(plan.path) + "/second"));
            // That a signal did not come can be claimed only after the queued work has ended,
            // hence the wait on both pools first.
            QVERIFY(orvane::testing::settle({QThreadPool::globalInstance(), orvane::Git::pool()}));
            QVERIFY(!listed);
        }
        disconnect(connection);
    }

    void removal() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        // The ignore file is committed before the worktrees branch off, so they share its rules.
        // Afterwards late is one commit ahead, dirty is two ahead with an untracked file, broken
        // has a .git that leads nowhere, and env holds ignored files.
        sh(repo, QStringLiteral("printf '.env\\ndev.db\\nnode_modules/\\n' > .gitignore && git add .gitignore && "
                                "git commit -qm ignore && printf 'A=1\\n' > .env && mkdir node_modules && "
                                "printf 'm\\n' > node_modules/m.js && "
                                "for n in gone broken late locked dirty env; do git worktree add -q -b orvane/$n ../$n; done && "
                                "git worktree lock ../locked && (cd ../late && git commit -q --allow-empty -m late) && rm -rf ../gone && "
                                "printf 'gitdir: /nowhere\\n' > ../broken/.git && "
                                "(cd ../dirty && git commit -q --allow-empty -m one && git commit -q --allow-empty -m two && "
                                "printf 'x\\n' > work.txt) && "
                                "cp -R .env node_modules ../env/ && printf 'A=2\\n' > ../env/.env && printf 'db\\n' > ../env/dev.db"));
        const Project p = project(repo);
        // Listed after the whole set-up, so that the entries already know of the lock and of the
        // deleted folder.
        refreshed(p);
        const auto verdict = [&](const QString& name) {
            const WorktreeEntry e = entryAt(p, (dir.path() + "/" + name).toStdString());
            return awaitDone<RemovalVerdict>([&](auto done) { service_->removalVerdict(e, p, this, done); });
        };
        // The full ref name leaves no doubt that the branch is meant.
        const auto tip = [&](const char* branch) {
            return trimmed(sh(repo, QStringLiteral("git rev-parse refs/heads/orvane/") + QLatin1String(branch))).toStdString();
        };
        // Folder deleted by hand: prunable, removed unasked.
        QCOMPARE(verdict("gone"), RemovalVerdict::safe());
        // A change check that fails in an existing folder is not "clean".
        QCOMPARE(verdict("broken"), RemovalVerdict::confirm(RemovalConcern::uncommittedChanges));
        // A block, not a confirmation: a locked worktree is not offered for removal at all.
        QCOMPARE(verdict("locked"), RemovalVerdict::block(RemovalConcern::locked));
        // A confirmation names the commits only the branch has, at its tip.
        const RemovalVerdict late = verdict("late");
        QCOMPARE(late.concern, std::optional(RemovalConcern::unmergedBranch));
        QCOMPARE(late.commitsLost, std::int64_t{1});
        // The tip is part of the verdict so that a later removal can tell whether the branch has
        // moved since the question was asked.
        QCOMPARE(late.branchTip, std::optional(tip("late")));
        const RemovalVerdict dirty = verdict("dirty");
        // The worktree is both changed and unmerged. The changes are the concern named, and the
        // two commits are still counted.
        QCOMPARE(dirty.concern, std::optional(RemovalConcern::uncommittedChanges));
        QCOMPARE(dirty.commitsLost, std::int64_t{2});
        // A clean, merged worktree asks when it holds ignored files the main
        // checkout lacks or holds otherwise; identical ones are not named.
        const RemovalVerdict env = verdict("env");
        QCOMPARE(env.concern, std::optional(RemovalConcern::ignoredFiles));
        // The .env says A=2 against A=1 in the main checkout, and dev.db is missing there;
        // node_modules/m.js is identical and so is not named.
        QCOMPARE(env.ignoredFiles, (std::vector<std::string>{".env", "dev.db"}));
        QCOMPARE(env.commitsLost, std::int64_t{0});

        // `confirmed` carries the verdict the user agreed to, which the service can hold against
        // the state it finds at the moment of removal.
        const auto remove = [&](const QString& name, bool force, std::optional<RemovalVerdict> confirmed) {
            const WorktreeEntry e = entryAt(p, (dir.path() + "/" + name).toStdString());
            return awaitDone<WorktreeService::RemoveResult>(
                [&](auto done) { service_->remove(e, p, force, confirmed, this, done); });
        };
        QVERIFY(remove("gone", false, std::nullopt).removed);

        // Changes made after the user confirmed an unmerged branch ask again.
        sh(dir.path() + "/late", QStringLiteral("printf 'x\\n' > work.txt"));
        // The confirmed verdict spoke of an unmerged branch, and the new file raises another
        // concern, so even a forced removal stops and returns a fresh verdict.
        const auto asked = remove("late", true, late);
        QVERIFY(!asked.removed);
        QVERIFY(asked.askAgain.has_value());
        QCOMPARE(asked.askAgain->concern, std::optional(RemovalConcern::uncommittedChanges));
        // The new file is no commit, so the count stays at one.
        QCOMPARE(asked.askAgain->commitsLost, std::int64_t{1});
        QVERIFY(QFile::exists(dir.path() + "/late/work.txt"));
        // A commit made after that confirmation is no commit the user saw
        // counted: the worktree goes, the branch and its commits stay.
        sh(dir.path() + "/late", QStringLiteral("git commit -q --allow-empty -m later"));
        const auto kept = remove("late", true, *asked.askAgain);
        QVERIFY(kept.removed);
        // The user agreed to lose one commit at the old tip. The branch has since moved to a
        // second commit, so deleting it would lose work that was not shown.
        QCOMPARE(kept.keptBranch, std::optional<std::string>("orvane/late"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/late"));
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git log -1 --format=%s orvane/late"))), QStringLiteral("later"));

        // "Delete anyway" over changes deletes the branch only with its
        // commits confirmed: here they were counted and shown.
        const auto deleted = remove("dirty", true, dirty);
        QVERIFY(deleted.removed);
        // The tip is still the one in the verdict with its two commits, so the branch goes too and
        // no kept branch is reported.
        QCOMPARE(deleted.keptBranch, std::nullopt);
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git branch --list orvane/dirty"))), QString());
        // A merged branch goes with its worktree unasked.
        QVERIFY(remove("env", true, env).removed);
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git branch --list orvane/env"))), QString());

        // git's refusal is this removal's own text.
        const auto refused = remove("locked", false, std::nullopt);
        QVERIFY(!refused.removed);
        // The expected text comes from running the same command directly. It changes nothing,
        // because the lock makes git refuse again.
        QCOMPARE(QString::fromStdString(refused.error),
                 home_->says(repo, {QStringLiteral("worktree"), QStringLiteral("remove"), dir.path() + "/locked"}));
    }

    void merge() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        // fix adds a file of its own, clash and main each change a.txt after they part, and same
        // branches off last, from main's tip at that point.
        sh(repo, QStringLiteral("git worktree add -q -b orvane/fix-login ../fix && cd ../fix && "
                                "printf 'fixed\\n' > login.txt && git add -A && git commit -qm wip && cd ../shop && "
                                "git worktree add -q -b orvane/clash ../clash && cd ../clash && printf 'theirs\\n' > a.txt && "
                                "git commit -qam theirs && cd ../shop && printf 'ours\\n' > a.txt && git commit -qam ours && "
                                "git worktree add -q -b orvane/same ../same"));
        const Project p = project(repo);
        refreshed(p);
        const auto merge = [&](const QString& name, const char* message) {
            const WorktreeEntry e = entryAt(p, (dir.path() + "/" + name).toStdString());
            return awaitDone<WorktreeService::MergeResult>(
                [&](auto done) { service_->merge(e, p, message, this, done); });
        };

        sh(repo, QStringLiteral("printf 'dirty\\n' > a.txt"));
        // The refusal comes before any merging, so the main repository's own edits are not mixed
        // with the branch's.
        QCOMPARE(QString::fromStdString(merge("fix", "fix login").error),
                 QStringLiteral("Commit or stash the changes in the main repository first"));
        // The edit is undone first, so that the detached HEAD is the one reason left to refuse.
        sh(repo, QStringLiteral("git checkout -q a.txt && git checkout -q --detach"));
        QVERIFY(merge("fix", "fix login").error.find("detached") != std::string::npos);
        // Back on a branch, since the merges below must have one to land on.
        sh(repo, QStringLiteral("git checkout -q main"));

        const auto clean = merge("fix", "fix login");
        QVERIFY2(clean.merged, clean.error.c_str());
        // The top commit carries the message given to merge, not the branch's own "wip".
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git log -1 --format=%s"))), QStringLiteral("fix login"));
        QCOMPARE(trimmed(sh(repo, QStringLiteral("cat login.txt"))), QStringLiteral("fixed"));

        const auto conflict = merge("clash", "clash");
        QVERIFY(!conflict.merged);
        QCOMPARE(QString::fromStdString(conflict.error), QStringLiteral("Merge conflict with main, the merge was rolled back"));
        // An empty status shows that both the index and the files are back: no conflict markers
        // and no half-finished merge remain.
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git status --porcelain"))), QString());

        // Nothing to stage: merged, no empty commit.
        const QString head = trimmed(sh(repo, QStringLiteral("git rev-parse HEAD")));
        // Main has gained "fix login" since orvane/same was made, and that branch has no commit of
        // its own. The merge counts as done, and HEAD stays where it was.
        QVERIFY(merge("same", "same").merged);
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git rev-parse HEAD"))), head);
    }
};

ORVANE_APP_TEST(WorktreeServiceTest);
#include "worktree_service_test.moc"
