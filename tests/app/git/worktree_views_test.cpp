/*
 * Drives the worktree panel, the creation sheet and the project bar's badge against real git
 * repositories in temporary folders. One git home and one WorktreeService serve the whole class,
 * while each widget test builds its own repository, AppStore and Project, in that order. The tests
 * act through the widgets, wait with QTRY macros while the event loop delivers results, and then
 * compare both what the widget shows and what git or the disk holds. Branches under "orvane/"
 * count as task worktrees here; others must stay untouched.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

#include "app/git/worktree_sheet.hpp"
#include "app/git/worktrees_panel.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/workspace/workspace_view.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {

QString trimmed(const QByteArray& bytes) { return QString::fromUtf8(bytes).trimmed(); }

// A row that is not there gives null, and so does a child with another type or object name.
template <typename W>
W* named(QWidget* row, const char* name) {
    return row ? row->findChild<W*>(QString::fromUtf8(name)) : nullptr;
}

}  // namespace

namespace {

// The first visible label whose text starts with `start`.
QLabel* findLabel(QWidget* root, const QString& start) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // isVisible() is also false while a parent is hidden, so text on a page that is not
        // showing never matches.
        if (label->isVisible() && label->text().startsWith(start)) return label;
    }
    return nullptr;
}

}  // namespace

class WorktreeViewsTest : public QObject {
    Q_OBJECT
private:
    // The service takes its environment from this home, so the home is made first and released
    // last.
    std::unique_ptr<orvane::testing::GitHome> home_;
    std::unique_ptr<WorktreeService> service_;

    QString home() const { return home_->path(); }
    QByteArray sh(const QString& folder, const QString& command) const { return home_->sh(folder, command); }
    QString makeRepository(const QTemporaryDir& root, const QString& name) const { return home_->makeRepository(root, name); }

    // Each store opens the same data folder under the shared home, so files one test leaves there
    // are still present for the next. The session inputs lambda holds `this`, so a store must not
    // outlive the test object.
    std::unique_ptr<AppStore> makeStore() {
        AppStore::Services s;
        s.dataFolder = QFile::encodeName(home() + "/data/Orvane").toStdString();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(home()); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

    // Waits until the row for `path` has no run in progress. This works when the action marks the
    // path busy before it returns; otherwise the first check would pass at once. On a timeout the
    // macro returns from this helper alone, and the caller carries on with its next check.
    void settle(WorktreesPanel& panel, const std::string& path) {
        QSignalSpy settled(&panel, &WorktreesPanel::rowSettled);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isBusy(path), 30000);
    }

private slots:
    void initTestCase() {
        home_ = std::make_unique<orvane::testing::GitHome>();
        QVERIFY(home_->valid());
        WorktreeService::Options options;
        options.environment = home_->environment();
        options.shell = "/bin/sh";
        service_ = std::make_unique<WorktreeService>(options, nullptr);
    }
    void cleanupTestCase() {
        // Both pools are drained before the service and the home are released, so no job still
        // running there can reach either of them.
        Git::pool()->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        service_.reset();
        home_.reset();
    }

    // Follows two task worktrees through a refused removal, a merge, a confirmed cleanup and a
    // refused merge. The steps build on each other: the count goes from 1 to 2 and back to 1, so
    // their order matters.
    void panelListsCountsAndGuardsRemovals() {
        QTemporaryDir dir(home() + "/XXXXXX");
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        // Two worktrees are linked but only one counts, because feature/x lacks the "orvane/"
        // prefix. The fix branch gets one commit of its own, which the lost-commit text below
        // depends on.
        sh(repo, QStringLiteral("git worktree add -q -b feature/x ../x && git worktree add -q -b orvane/fix-login ../fix && "
                                "cd ../fix && printf 'f\\n' > f.txt && git add -A && git commit -qm f"));
        auto store = makeStore();
        const Project p = *store->addProject(repo.toStdString());
        WorktreesPanel panel(*store, p, *service_);
        QTRY_COMPARE(panel.countLabel()->text(), QStringLiteral("1 worktree"));
        QCOMPARE(panel.rowNames(), std::vector<std::string>{"fix-login"});
        sh(repo, QStringLiteral("git worktree add -q -b orvane/locked ../locked && git worktree lock ../locked"));
        // The second worktree was added by git directly, so the service is told to read the list
        // again.
        service_->refresh(p);
        QTRY_COMPARE(panel.countLabel()->text(), QStringLiteral("2 worktrees"));

        const std::string fix = (dir.path() + "/fix").toStdString();
        const std::string locked = (dir.path() + "/locked").toStdString();
        // Looks the path up in the service's current list at each call; a path that is not listed
        // gives a default entry.
        const auto entry = [&](const std::string& path) {
            for (const auto& e : service_->appWorktrees(p))
                if (e.path == path) return e;
            return WorktreeEntry{};
        };
        panel.startRemoval(entry(locked), false);
        settle(panel, locked);
        QCOMPARE(panel.error(locked), std::optional<std::string>("This worktree is locked"));
        // The refusal must leave the folder on disk, not only show an error.
        QVERIFY(QFileInfo::exists(QString::fromStdString(locked)));

        // Merge, then Clean up asks about the squash-merged branch; Delete
        // anyway removes it and its branch with -D.
        named<QToolButton>(panel.row(fix), "merge")->click();
        settle(panel, fix);
        QVERIFY(panel.isMerged(fix));
        // The branch's own commit is called "f", so this subject comes from the merge:
        // "orvane/fix-login" loses its prefix and its dash becomes a space.
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git log -1 --format=%s"))), QStringLiteral("fix login"));
        named<QToolButton>(panel.row(fix), "cleanup")->click();
        settle(panel, fix);
        // A squash puts a new commit on the main branch, so git still sees the branch's commit "f"
        // as unmerged. That is why the row can be merged and yet ask before deleting, and why the
        // count of lost commits is 1.
        QCOMPARE(panel.confirming(fix), std::optional(RemovalConcern::unmergedBranch));
        QCOMPARE(named<QLabel>(panel.row(fix), "concern")->text(),
                 QStringLiteral("Its branch is not merged yet, commits would be lost"));
        QCOMPARE(named<QLabel>(panel.row(fix), "commitsLost")->text(),
                 QStringLiteral("1 commit on orvane/fix-login is in no other branch and will be lost"));
        named<QPushButton>(panel.row(fix), "deleteAnyway")->click();
        // Two rows less the deleted one leaves the locked worktree.
        QTRY_COMPARE_WITH_TIMEOUT(panel.countLabel()->text(), QStringLiteral("1 worktree"), 30000);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(fix)));
        // An empty listing means that the branch went together with its folder.
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git branch --list orvane/fix-login"))), QString());
        QCOMPARE(trimmed(sh(repo, QStringLiteral("git branch --list --format='%(refname:short)' feature/x"))), QStringLiteral("feature/x"));

        // A dirty main checkout stops the merge.
        sh(repo, QStringLiteral("printf 'dirty\\n' >> a.txt && git worktree unlock ../locked"));
        panel.startMerge(entry(locked));
        settle(panel, locked);
        QCOMPARE(panel.error(locked),
                 std::optional<std::string>("Commit or stash the changes in the main repository first"));
        QVERIFY(!panel.isMerged(locked));

        panel.newButton()->click();
        QVERIFY(store->isPanelShown(AppStore::Panel::worktree));
    }

    // Takes one sheet from opening to a started session, then a second one through a failed
    // creation. The second half relies on the first having left the branch orvane/fix-login
    // behind.
    void sheetPreviewsCreatesAndLaunches() {
        QTemporaryDir dir(home() + "/XXXXXX");
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        sh(repo, QStringLiteral("printf 'A=1\\n' > .env"));
        auto store = makeStore();
        const Project p = *store->addProject(repo.toStdString());

        // Created with new because the test deletes it while its run is still going. The last
        // argument reports port 3000 as taken, which moves the plan to 3001.
        auto* sheet = new WorktreeSheet(*store, p, *service_, home().toStdString(), [] { return std::unordered_set<int>{3000}; });
        QCOMPARE(sheet->size(), QSize(540, 520));
        sheet->show();
        // It opens to be typed into.
        QCOMPARE(sheet->focusWidget(), sheet->taskField());
        // Before the context: no card, and Create does nothing.
        QVERIFY(!sheet->planCard()->isVisible());
        sheet->taskField()->setText(QStringLiteral("x"));
        // Called directly, not through the button, so the method's own guard is tested: a task
        // text without a plan must not start a run.
        sheet->createAndLaunch();
        QVERIFY(!sheet->working());
        sheet->taskField()->clear();

        QTRY_VERIFY_WITH_TIMEOUT(sheet->planCard()->isVisible(), 30000);
        // With no task text the preview falls back to the name "task", but Create stays disabled
        // until something is typed.
        QCOMPARE(sheet->planRow("worktree.plan.branch"), QStringLiteral("orvane/task"));
        QVERIFY(!sheet->createButton()->isEnabled());
        QCOMPARE(sheet->planRow("worktree.plan.ports"), QStringLiteral("PORT=3001"));
        QCOMPARE(sheet->planRow("worktree.plan.files"), QStringLiteral(".env"));
        // The repository has no package.json, so there is no setup command to show.
        QCOMPARE(sheet->planRow("worktree.plan.setup"), QString());
        // The temporary folder lies inside the home folder given to the sheet, hence the shortened
        // path.
        QVERIFY(sheet->planRow("worktree.plan.location").startsWith(QStringLiteral("~/")));

        sheet->taskField()->setText(QStringLiteral("Fix login"));
        QCOMPARE(sheet->planRow("worktree.plan.branch"), QStringLiteral("orvane/fix-login"));
        // The chip at index 1 is codex, as the kind of the started session confirms below.
        sheet->agentChips()[1]->click();
        QVERIFY(sheet->createButton()->isEnabled());
        QPointer<WorktreeSheet> watched(sheet);
        sheet->createButton()->click();
        QVERIFY(sheet->working());
        // Cancel during the run closes at once; the session still starts.
        sheet->cancelButton()->click();
        QVERIFY(!sheet->isVisible());
        // The sheet is destroyed in the middle of the run, so the session below can only appear if
        // creation does not depend on the widget.
        delete sheet;
        QTRY_COMPARE_WITH_TIMEOUT(store->sessions().size(), std::size_t(1), 30000);
        const SessionController* session = store->sessions().front();
        QCOMPARE(session->kind(), SessionKind::codex);
        QCOMPARE(session->command(), std::nullopt);
        QCOMPARE(session->userTitle(), std::string("Fix login"));
        // The worktree goes beside the repository, under .orvane-worktrees, then the repository's
        // name, then the branch name without its prefix.
        QCOMPARE(session->workingDirectory(), (dir.path() + "/.orvane-worktrees/shop/fix-login").toStdString());
        // Closed here so that the session count of 0 at the end speaks for the failed creation
        // alone.
        store->closeSession(session->id());

        // A failed creation keeps its text in the footer; the sheet stays.
        WorktreeSheet again(*store, p, *service_, home().toStdString(), {});
        again.show();
        QTRY_VERIFY_WITH_TIMEOUT(again.planCard()->isVisible(), 30000);
        again.taskField()->setText(QStringLiteral("Fix login"));
        // The branch exists now, so the plan moves to "-2": make that fail too.
        sh(repo, QStringLiteral("git branch orvane/fix-login-2"));
        // The plan was computed before orvane/fix-login-2 was made, so it still names that branch
        // and creation runs into it.
        again.createButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!again.working(), 30000);
        QVERIFY(again.isVisible());
        // Create is enabled again, so the user can retry from the same sheet.
        QVERIFY(again.createButton()->isEnabled());
        QVERIFY(!again.statusLabel()->text().isEmpty());
        QVERIFY(again.statusLabel()->isVisible());
        QCOMPARE(store->sessions().size(), std::size_t(0));
    }

    // An agent that went missing since the chips were drawn gets no worktree.
    void anAgentThatCannotStartMakesNothing() {
        QTemporaryDir dir(home() + "/XXXXXX");
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        auto store = makeStore();
        const Project p = *store->addProject(repo.toStdString());
        bool claudeThere = true;
        // The probe answers true or false once it knows and nullopt while it is still looking. It
        // reads the flag by reference, so the answer can change after the chips are drawn.
        WorktreeSheet sheet(*store, p, *service_, home().toStdString(), {}, [&claudeThere](SessionKind kind) -> std::optional<bool> {
            if (kind == SessionKind::claude) return claudeThere;
            return kind == SessionKind::shell ? std::optional(true) : std::nullopt;
        });
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.planCard()->isVisible(), 30000);
        QCOMPARE(sheet.kind(), SessionKind::claude);
        QVERIFY(sheet.missingLabel()->isHidden());  // codex and gemini are still being looked for
        claudeThere = false;
        sheet.taskField()->setText(QStringLiteral("Fix login"));
        sheet.createAndLaunch();
        // No waiting is needed: the agent is checked again before the run begins, so the sheet
        // never starts working.
        QVERIFY(!sheet.working());
        QCOMPARE(sheet.statusLabel()->text(), QStringLiteral("Claude Code is not installed: nothing was created."));
        // Not even the parent folder for worktrees may have been made.
        QVERIFY(!QDir(dir.path() + "/.orvane-worktrees").exists());
        QCOMPARE(store->sessions().size(), std::size_t(0));
        // The chips follow: a shell is what is left.
        QCOMPARE(sheet.kind(), SessionKind::shell);
        // Only a definite false counts as missing; codex and gemini answer nullopt, so they are
        // neither named here nor picked as the fallback.
        QCOMPARE(sheet.missingLabel()->text(), QStringLiteral("Not installed: Claude Code"));
    }

    // A failed setup command still launches the agent, and says so there.
    void setupFailureReachesTheSession() {
        QTemporaryDir dir(home() + "/XXXXXX");
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        sh(repo, QStringLiteral("printf '{}' > package.json"));
        auto store = makeStore();
        const Project p = *store->addProject(repo.toStdString());
        WorktreeService::Options options;
        options.environment = home_->environment();
        // /bin/false exits with a failure whatever it is asked to run, so the setup step fails
        // without npm being needed.
        options.shell = "/bin/false";
        WorktreeService failing(options, nullptr);
        WorktreeSheet sheet(*store, p, failing, home().toStdString(), {});
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.planCard()->isVisible(), 30000);
        // The package.json written above is what makes the plan propose this command.
        QCOMPARE(sheet.planRow("worktree.plan.setup"), QStringLiteral("npm install"));
        sheet.taskField()->setText(QStringLiteral("Try it"));
        sheet.createAndLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(store->sessions().size(), std::size_t(1), 30000);
        // The sheet closes on success of the creation itself, so the setup failure has to travel
        // with the session to be seen.
        QCOMPARE(store->sessions().front()->typing().transientNotice(),
                 std::optional<std::string>("npm install failed, finish it in the terminal"));
        QVERIFY(!sheet.isVisible());
        store->closeSession(store->sessions().front()->id());
    }

    // The bar's badge counts the project's task worktrees and opens the panel.
    void projectBarBadgeOpensThePanel() {
        QTemporaryDir dir(home() + "/XXXXXX");
        const QString repo = makeRepository(dir, QStringLiteral("shop"));
        // One "orvane/" branch and one other, so the badge must read 1, not 2.
        sh(repo, QStringLiteral("git worktree add -q -b orvane/a ../a && git worktree add -q -b feature/b ../b"));
        auto store = makeStore();
        const Project p = *store->addProject(repo.toStdString());
        ProjectBar bar(*store, p.id, *service_);
        QTRY_COMPARE_WITH_TIMEOUT(bar.worktreeButton()->text(), QStringLiteral("1"), 30000);
        bar.show();
        bar.worktreeButton()->click();
        QVERIFY(bar.worktreesPopup());
        auto* panel = bar.worktreesPopup()->findChild<WorktreesPanel*>();
        QVERIFY(panel);
        QTRY_COMPARE(panel->countLabel()->text(), QStringLiteral("1 worktree"));
        // No file manager answers and nothing else can show the folder: the row says so.
        panel->setBus(QDBusConnection(QStringLiteral("orvane-test-no-bus")));
        // The named bus was never connected, so calls on it fail, and this fallback reports
        // failure too. With both ways closed the row has to show its error.
        panel->setOpenFolder([](const QUrl&) { return false; });
        const std::string taskPath = service_->appWorktrees(p).front().path;
        panel->row(taskPath)->findChild<QToolButton*>(QStringLiteral("open"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel->error(taskPath), std::optional<std::string>("No file manager could show this folder"), 10000);
        QWidget* popup = bar.worktreesPopup();
        const QRect screen = bar.screen()->availableGeometry();
        QVERIFY(screen.contains(popup->frameGeometry()));
        // Kept to notice the resize once the row has gone.
        const int withRow = popup->height();

        // The last worktree goes: the popup fits its empty text, all of it.
        const auto entries = service_->appWorktrees(p);
        QCOMPARE(entries.size(), std::size_t(1));
        panel->startRemoval(entries.front(), true);
        QLabel* body = nullptr;
        // The label is looked up again on each try, since it becomes visible only after the
        // removal has finished.
        QTRY_VERIFY_WITH_TIMEOUT((body = findLabel(popup, QStringLiteral("Each task gets"))) != nullptr, 30000);
        QTRY_VERIFY(popup->height() != withRow);
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        QTRY_VERIFY(body->height() >= body->heightForWidth(body->width()));
        // The label's rectangle is mapped into the popup's coordinates, so text running past the
        // popup's edge fails even when the label itself is tall enough.
        QVERIFY(popup->rect().contains(QRect(body->mapTo(popup, QPoint(0, 0)), body->size())));
        QVERIFY(screen.contains(popup->frameGeometry()));
        panel->newButton()->click();
        QVERIFY(store->isPanelShown(AppStore::Panel::worktree));
        QTRY_VERIFY(!bar.worktreesPopup());
    }

    // The home folder must match whole path components. "/home/anna/x" starts with the characters
    // of "/home/ann", but the next one is "a" and not a slash, so it stays as it is. A trailing
    // slash on the home makes no difference, and a home of "/" shortens nothing, as otherwise
    // every absolute path would match.
    void homeIsShortenedAtAComponentBoundary() {
        QCOMPARE(abbreviatedHome("/home/ann/x", "/home/ann"), std::string("~/x"));
        QCOMPARE(abbreviatedHome("/home/ann", "/home/ann/"), std::string("~"));
        QCOMPARE(abbreviatedHome("/home/anna/x", "/home/ann"), std::string("/home/anna/x"));
        QCOMPARE(abbreviatedHome("/x", "/"), std::string("/x"));
    }
};

ORVANE_APP_TEST(WorktreeViewsTest);
#include "worktree_views_test.moc"
