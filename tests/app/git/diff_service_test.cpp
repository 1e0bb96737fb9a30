/*
 * Runs DiffService against real git repositories that shell commands build in temporary folders,
 * and checks the files it lists, its signals and what its discards and commits leave on disk. A
 * test usually prepares a repository, starts a load, waits on the event loop until loading ends
 * and compares the sorted list of paths and statuses; git's own output then serves as a second
 * witness. The tests share one GitHome, which supplies the environment and the runner and must
 * outlive the jobs in git's thread pool.
 */
#include "app/git/diff_service.hpp"

#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>

#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"

using namespace orvane;
using orvane::testing::writeFile;

namespace {

// Only the path and the status take part in the comparison; old paths and exact paths are checked
// on their own where a test needs them.
struct Shown {
    std::string path;
    DiffFileStatus status;
    bool operator==(const Shown&) const = default;
};

// Sorting by path frees the tests from the order in which the service lists files, but expected
// lists must then be written in byte order: "*.js" comes before "a.js", and "u1.txt" before
// "u[1].txt" because '1' is lower than '['.
std::vector<Shown> shown(const DiffService& service) {
    std::vector<Shown> out;
    for (const DiffFile& f : service.files()) out.push_back({f.displayPath(), f.status});
    std::ranges::sort(out, {}, &Shown::path);
    return out;
}

QString describe(const std::vector<Shown>& files) {
    QStringList parts;
    for (const Shown& f : files)
        parts << QString::fromStdString(f.path) + QLatin1Char(':') + QString::fromUtf8(rawValue(f.status).data(), rawValue(f.status).size());
    return parts.join(QStringLiteral(", "));
}

// A macro and not a function, so that a failing QVERIFY2 returns from the test itself and names
// its line. It is variadic because the preprocessor splits the braced entries at their commas;
// __VA_ARGS__ puts them together again as one initializer list.
#define COMPARE_SHOWN(service, ...)                                                                  \
    do {                                                                                             \
        const std::vector<Shown> expected_{__VA_ARGS__};                                              \
        QVERIFY2(shown(service) == expected_, qPrintable(describe(shown(service)) + QStringLiteral(" != ") + describe(expected_))); \
    } while (0)

// Keeps the event loop running while it waits, which the service needs to receive its results. On
// a timeout the check records the failure and returns from this helper, not from the calling test.
// It must follow a call that has already set loading, or it returns at once.
void waitUntilLoaded(const DiffService& service) { QTRY_VERIFY_WITH_TIMEOUT(!service.loading(), 20000); }

// Returns a copy, or an empty DiffFile when no shown file has that path; discard below tells the
// two apart by the empty display path.
DiffFile fileNamed(const DiffService& service, const std::string& path) {
    for (const DiffFile& f : service.files())
        if (f.displayPath() == path) return f;
    return {};
}

}  // namespace

class DiffServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<orvane::testing::GitHome> home_;

    QByteArray sh(const QString& folder, const QString& command) const { return home_->sh(folder, command); }
    QString makeRepository(const QTemporaryDir& root, const QString& name) const { return home_->makeRepository(root, name); }

    // Discards the shown file `path` and waits for the reload.
    static void discard(DiffService& service, const std::string& path, const QString& repo) {
        // Holding a copy matters here: the discard makes the service load again, which replaces
        // the list the file came from.
        const DiffFile file = fileNamed(service, path);
        QVERIFY2(!file.displayPath().empty(), path.c_str());
        bool done = false;
        service.discard(file, repo.toStdString(), [&] { done = true; });
        // Two waits, in this order: first for the callback, then for the reload. The second relies
        // on the reload having begun by the time the callback has run; otherwise the old list
        // would be compared.
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        waitUntilLoaded(service);
    }

    struct CommitAnswer {
        bool ok = false;
        bool reloading = false;  // a reload had started when the answer came
    };
    // Loading is sampled inside the callback, since afterwards the reload may already be over. A
    // commit that never answers comes back as a default CommitAnswer, so it reads as not ok.
    static CommitAnswer commit(DiffService& service, const std::string& message, const QString& repo) {
        std::optional<CommitAnswer> answer;
        service.commit(message, repo.toStdString(), [&](bool ok) { answer = CommitAnswer{ok, service.loading()}; });
        // The QTRY macro contains a plain return, which does not compile in a function that
        // returns a value; the lambda gives it a void function to return from.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000); }();
        return answer.value_or(CommitAnswer{});
    }

private slots:
    // A failed check here makes QtTest skip the test functions, so none of them runs with an
    // unusable home.
    void initTestCase() {
        home_ = std::make_unique<orvane::testing::GitHome>();
        QVERIFY(home_->valid());
    }
    // Jobs still in the pool may be running git in the home's environment, so they finish before
    // the home is removed.
    void cleanupTestCase() {
        Git::pool()->waitForDone();
        home_.reset();
    }

    void notARepositoryGivesNoFiles() {
        QTemporaryDir dir;
        DiffService service(home_->runner());
        QSignalSpy changed(&service, &DiffService::changed);
        service.load(dir.path().toStdString());
        QVERIFY(service.loading());
        // The path is already set while the load runs, and the whole load gives exactly two
        // changed signals even when the folder holds no repository.
        QCOMPARE(service.loadedPath(), std::optional<std::string>(dir.path().toStdString()));
        waitUntilLoaded(service);
        QVERIFY(service.files().empty());
        QCOMPARE(changed.count(), 2);
    }

    // Tracked changes, staged ones and untracked files that git does not
    // ignore, from a subfolder too, whatever the user's diff settings; the
    // user's index is left as it was.
    void uncommittedChanges() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        // Each setting would alter the diff text: diff.relative cuts paths to the current folder,
        // noprefix and mnemonicPrefix change the a/ and b/ prefixes, and quotePath escapes the
        // bytes of "café". The files cover an unstaged edit, a staged deletion, rename and
        // addition, a name with glob characters and an untracked file two folders down.
        sh(repo, QStringLiteral("git config diff.relative true && git config diff.noprefix true && "
                                "git config diff.mnemonicPrefix true && git config core.quotePath true && "
                                "printf 'c\\n' > café.txt && "
                                "printf 'k\\n' > keep.txt && printf 'old\\n' > gone.txt && mkdir sub && "
                                "printf 's\\n' > sub/s.txt && printf 'ignored.log\\n' > .gitignore && git add -A && "
                                "git commit -qm more && printf 'three\\n' >> a.txt && git rm -q gone.txt && "
                                "git mv keep.txt kept.txt && printf 'staged\\n' > staged.txt && git add staged.txt && "
                                "printf 'u\\n' > 'u[1].txt' && mkdir -p new/deep && printf 'd\\n' > new/deep/d.txt && "
                                "printf 'x\\n' > ignored.log && printf 'cc\\n' >> café.txt"));
        const QByteArray statusBefore = sh(repo, QStringLiteral("git status --porcelain"));

        DiffService service(home_->runner());
        // The second round starts in sub and must give the same list, with paths still counted
        // from the repository's root. The untouched sub/s.txt and the ignored ignored.log appear
        // in neither.
        for (const QString& folder : {repo, repo + QStringLiteral("/sub")}) {
            service.load(folder.toStdString());
            waitUntilLoaded(service);
            COMPARE_SHOWN(service, {"a.txt", DiffFileStatus::modified}, {"caf\xC3\xA9.txt", DiffFileStatus::modified},
                          {"gone.txt", DiffFileStatus::deleted},
                          {"kept.txt", DiffFileStatus::renamed}, {"new/deep/d.txt", DiffFileStatus::added},
                          {"staged.txt", DiffFileStatus::added}, {"u[1].txt", DiffFileStatus::added});
        }
        QCOMPARE(fileNamed(service, "kept.txt").oldPath, std::optional<std::string>("keep.txt"));
        QCOMPARE(sh(repo, QStringLiteral("git status --porcelain")), statusBefore);
    }

    // An edit of the same size dated like the index (made in the second of
    // the last commit) still shows beside an untracked file.
    void sameSizeEditInTheIndexSecond() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        // Without ctime, only the index's own date tells git to look again.
        // The entry is refreshed under an old date first, so that it is
        // not left marked for a second look.
        sh(repo, QStringLiteral("git config core.trustctime false && touch -d '2020-01-01 12:00' a.txt && "
                                "git update-index --refresh && printf 'one\\nTWO\\n' > a.txt && "
                                "touch -d '2020-01-01 12:00' a.txt .git/index && printf 'n\\n' > new.txt"));
        DiffService service(home_->runner());
        service.load(repo.toStdString());
        waitUntilLoaded(service);
        // The edit turns "two" into "TWO", so size and date both match the index entry. Git
        // compares the contents only because the index is no newer than the entry; a load that
        // worked from an index with a fresh date would trust the match and lose a.txt from the
        // list.
        COMPARE_SHOWN(service, {"a.txt", DiffFileStatus::modified}, {"new.txt", DiffFileStatus::added});
    }

    // Without a first commit there is no HEAD to compare with, so the staged file and the
    // untracked one must both come out as added.
    void repositoryWithoutCommits() {
        QTemporaryDir dir;
        sh(dir.path(), QStringLiteral("git init -q && printf 'a\\n' > staged.txt && git add staged.txt && printf 'b\\n' > loose.txt"));
        DiffService service(home_->runner());
        service.load(dir.path().toStdString());
        waitUntilLoaded(service);
        COMPARE_SHOWN(service, {"loose.txt", DiffFileStatus::added}, {"staged.txt", DiffFileStatus::added});
    }

    // On a feature branch: the branch's commits since it left the base (a
    // three-dot diff with rename detection); on the base itself or detached:
    // the uncommitted diff without it.
    void againstBase() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        sh(repo, QStringLiteral("printf 'r\\n' > r.txt && git add r.txt && git commit -qm r && git checkout -q -b feature && "
                                "git mv r.txt moved.txt && printf 'f\\n' > f.txt && git add f.txt && git commit -qm f && "
                                "git checkout -q main && printf 'm\\n' > m.txt && git add m.txt && git commit -qm m && "
                                "git checkout -q feature && printf 'dirty\\n' >> a.txt"));
        DiffService service(home_->runner());
        QSignalSpy changed(&service, &DiffService::changed);
        // With nothing loaded yet, a change of scope is announced once but starts no load.
        service.setScope(DiffService::Scope::againstBase);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!service.loading());
        QCOMPARE(service.loadedPath(), std::nullopt);

        service.load(repo.toStdString());
        waitUntilLoaded(service);
        // The list holds only what feature committed. The uncommitted line in a.txt is left out,
        // and so is m.txt, which main gained after the branches parted; a plain two-dot diff would
        // show it as deleted.
        COMPARE_SHOWN(service, {"f.txt", DiffFileStatus::added}, {"moved.txt", DiffFileStatus::renamed});

        // The stash takes the edit of a.txt away; otherwise the checkout would carry it over to
        // main and it would join the uncommitted changes there.
        sh(repo, QStringLiteral("git stash -q && git checkout -q main && git mv m.txt m2.txt"));
        // Setting the scope it already has still loads again once a path is known. The staged move
        // now shows as a deletion and an addition, because this fallback diff does not detect
        // renames.
        service.setScope(DiffService::Scope::againstBase);
        QVERIFY(service.loading());
        waitUntilLoaded(service);
        COMPARE_SHOWN(service, {"m.txt", DiffFileStatus::deleted}, {"m2.txt", DiffFileStatus::added});

        // The move on main is committed first so that the checkout starts from a clean tree.
        // Detached at feature's commit, HEAD is on no branch, and the list shows the uncommitted
        // move of f.txt instead of the branch's commits.
        sh(repo, QStringLiteral("git commit -qm mv && git checkout -q --detach feature && git mv f.txt g.txt"));
        service.load(repo.toStdString());
        waitUntilLoaded(service);
        COMPARE_SHOWN(service, {"f.txt", DiffFileStatus::deleted}, {"g.txt", DiffFileStatus::added});
    }

    // A load of A, slowed by the git it runs, finishes after a later load
    // of B and publishes nothing.
    void onlyTheNewestLoadPublishes() {
        QTemporaryDir dir;
        const QString slow = makeRepository(dir, QStringLiteral("slow"));
        sh(slow, QStringLiteral("printf 'changed\\n' >> a.txt"));
        const QString fast = makeRepository(dir, QStringLiteral("fast"));
        sh(fast, QStringLiteral("printf 'b\\n' > b.txt"));
        // A git on PATH that takes a second for each call in the slow folder.
        const QString bin = dir.filePath(QStringLiteral("bin"));
        // The path of the real git is looked up while the script is written, with the unchanged
        // PATH. The script then calls it by that path; a bare "git" would find the script again
        // and loop.
        writeFile(bin + QStringLiteral("/git"),
                  "#!/bin/sh\ncase \"$PWD\" in */slow*) sleep 1 ;; esac\nexec " + sh(fast, QStringLiteral("command -v git")).trimmed() +
                      " \"$@\"\n",
                  true);
        DiffService service(Git::Runner(orvane::testing::withPathFirst(home_->environment(), bin)));
        // Both loads start without a return to the event loop, so the second overtakes the first
        // while that one sleeps. The first comparison sees the fast result; the second is made
        // once the slow answer has had its chance to overwrite it.
        service.load(slow.toStdString());
        service.load(fast.toStdString());
        waitUntilLoaded(service);
        COMPARE_SHOWN(service, {"b.txt", DiffFileStatus::added});
        // Every answer is in; their hand-overs to this thread are delivered.
        Git::pool()->waitForDone();
        QCoreApplication::processEvents();
        COMPARE_SHOWN(service, {"b.txt", DiffFileStatus::added});
        QCOMPARE(service.loadedPath(), std::optional<std::string>(fast.toStdString()));
    }

    // Each discard touches the file it names and nothing else: pathspecs are
    // literal, staged new files and renames go back to HEAD on every path.
    void discard() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        // The rename keeps its four lines, 12 bytes, and gains "more", 5 bytes. That leaves 12 of
        // 17 bytes in common, about 70 percent and above git's default limit of 50, so new.txt is
        // listed as a rename in spite of the edit.
        sh(repo, QStringLiteral("git config diff.noprefix true && git config core.quotePath true && "
                                "printf 'c\\n' > café.txt && printf 'j\\n' > a.js && printf 'o1\\no2\\no3\\no4\\n' > old.txt && printf 'g\\n' > gone.txt && git add -A && "
                                "git commit -qm files && printf 'changed\\n' >> a.txt && printf 'js\\n' >> a.js && "
                                "printf 'u\\n' > 'u[1].txt' && printf 'u\\n' > u1.txt && printf 's\\n' > '*.js' && "
                                "printf 'n\\n' > staged.txt && git add staged.txt && git mv old.txt new.txt && "
                                "printf 'more\\n' >> new.txt && rm gone.txt && printf 'cc\\n' >> café.txt"));
        DiffService service(home_->runner());
        service.load(repo.toStdString());
        waitUntilLoaded(service);
        COMPARE_SHOWN(service, {"*.js", DiffFileStatus::added}, {"a.js", DiffFileStatus::modified},
                      {"a.txt", DiffFileStatus::modified}, {"caf\xC3\xA9.txt", DiffFileStatus::modified},
                      {"gone.txt", DiffFileStatus::deleted}, {"new.txt", DiffFileStatus::renamed}, {"staged.txt", DiffFileStatus::added},
                      {"u1.txt", DiffFileStatus::added}, {"u[1].txt", DiffFileStatus::added});

        // The first two names are also glob patterns: "u[1].txt" matches u1.txt and "*.js" matches
        // a.js. Read as patterns, these discards would reach the two files that have to survive.
        discard(service, "u[1].txt", repo);
        discard(service, "*.js", repo);
        discard(service, "staged.txt", repo);
        discard(service, "new.txt", repo);
        discard(service, "gone.txt", repo);
        discard(service, "a.txt", repo);
        discard(service, "caf\xC3\xA9.txt", repo);
        COMPARE_SHOWN(service, {"a.js", DiffFileStatus::modified}, {"u1.txt", DiffFileStatus::added});
        QCOMPARE(sh(repo, QStringLiteral("git status --porcelain")), QByteArray(" M a.js\n?? u1.txt\n"));
        QCOMPARE(sh(repo, QStringLiteral("cat old.txt gone.txt a.txt")), QByteArray("o1\no2\no3\no4\ng\none\ntwo\n"));

        // A file without paths: nothing runs and nothing reloads.
        QSignalSpy changed(&service, &DiffService::changed);
        bool done = false;
        service.discard(DiffFile{}, repo.toStdString(), [&] { done = true; });
        // No event loop runs between the call and this check, so the callback must have come from
        // within discard itself.
        QVERIFY(done);
        QCOMPARE(changed.count(), 0);
    }

    // A repository's configuration names programs for an external diff, a
    // diff driver's command and textconv, an fsmonitor hook and filters:
    // loading the review in both scopes, on the base branch and off it, with
    // edited and untracked files, runs none of them. A commit runs the clean
    // filter, as git does, but still no diff program or hook.
    void reviewRunsNoProgramTheRepositoryNames() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        const QString marks = dir.filePath(QStringLiteral("marks"));
        QVERIFY(QDir().mkpath(marks));
        const QString program = dir.filePath(QStringLiteral("mark"));
        // Each run leaves a file named after its first argument, so the marks tell which role git
        // called. The filter and textconv roles also pass their input through, so git could carry
        // on with sound contents if it did call them.
        writeFile(program,
                  "#!/bin/sh\ntouch \"" + marks.toUtf8() + "/$1\"\n"
                  "case \"$1\" in clean|smudge) cat ;; textconv) cat \"$2\" ;; esac\n",
                  true);
        const auto configure = [&](const char* key, const char* role) {
            sh(repo, QStringLiteral("git config %1 '%2 %3'").arg(QLatin1String(key), program, QLatin1String(role)));
        };
        // The attributes are committed before any program is configured, so building the
        // repository leaves no marks. c.md has no attribute, which leaves diff.external and the
        // fsmonitor hook as the programs that could touch it.
        sh(repo, QStringLiteral("printf 'b\\n' > p.bin && printf 'c\\n' > c.md && "
                                "printf '*.txt filter=mark diff=mark\\n*.bin filter=proc\\n' > .gitattributes && "
                                "git add -A && git commit -qm attributes"));
        configure("diff.external", "external");
        configure("diff.mark.command", "command");
        configure("diff.mark.textconv", "textconv");
        configure("core.fsmonitor", "fsmonitor");
        configure("filter.mark.clean", "clean");
        configure("filter.mark.smudge", "smudge");
        configure("filter.proc.process", "process");
        // With a required filter git reports an error when the filter cannot do its work, so the
        // load must also cope with a driver that may not simply be missing.
        sh(repo, QStringLiteral("git config filter.mark.required true"));
        const auto marked = [&] { return QDir(marks).entryList(QDir::Files, QDir::Name); };

        DiffService service(home_->runner());
        // Once a path is loaded, setScope starts a load by itself and the explicit one replaces
        // it; the wait ends with the newer.
        const auto browse = [&](DiffService::Scope scope) {
            service.setScope(scope);
            service.load(repo.toStdString());
            waitUntilLoaded(service);
        };
        sh(repo, QStringLiteral("printf 'x\\n' >> a.txt && printf 'y\\n' >> p.bin && printf 'z\\n' >> c.md && "
                                "printf 'n\\n' > new.txt"));
        browse(DiffService::Scope::uncommitted);
        COMPARE_SHOWN(service, {"a.txt", DiffFileStatus::modified}, {"c.md", DiffFileStatus::modified},
                      {"new.txt", DiffFileStatus::added}, {"p.bin", DiffFileStatus::modified});
        browse(DiffService::Scope::againstBase);  // on the base branch: its uncommitted changes
        QCOMPARE(service.files().size(), std::size_t(3));  // untracked files are not shown here
        // The test's own git calls must leave no marks either, so they switch off the hook and the
        // process filter and put cat in place of the clean filter, each for that one command. The
        // stored configuration stays armed for the service.
        sh(repo, QStringLiteral("git -c core.fsmonitor=false checkout -q -b feature && "
                                "git -c core.fsmonitor=false -c filter.proc.process= -c filter.mark.required=false "
                                "-c filter.mark.clean=cat commit -qam feature"));
        browse(DiffService::Scope::againstBase);
        QVERIFY(!service.files().empty());
        // The commit with -a takes tracked files only, so the untracked new.txt is the change
        // still there to be found.
        QVERIFY(orvane::testing::await(Git::hasUncommittedChanges(home_->runner(), repo.toStdString())));
        QCOMPARE(marked(), QStringList());

        // Committing: the clean filter, and nothing else.
        sh(repo, QStringLiteral("git config --unset filter.proc.process && printf 'w\\n' >> a.txt"));
        // a.txt carries the mark filter, so storing its new contents has to pass through clean.
        // Smudge leaves no mark, since it runs when files are checked out and a commit writes none
        // to the working tree.
        QVERIFY(commit(service, "edit", repo).ok);
        waitUntilLoaded(service);
        QCOMPARE(marked(), QStringList{QStringLiteral("clean")});
    }

    // Names that a shown path cannot carry reach git byte for byte: each
    // discard removes or restores its own file and leaves every other as it
    // was, the tracked "notes" beside the untracked "notes " included.
    void discardHandsBackGitsOwnPaths() {
        // A line feed inside a name, and names that are not UTF-8.
        const QString kOdd = QStringLiteral("nl=$(printf 'new\\nline'); e9=$(printf 'caf\\351'); e8=$(printf 'caf\\350'); ");
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        sh(repo, QStringLiteral("printf 'kept\n' > notes && printf 'q\n' > 'say \"hi\".txt' && git add -A && "
                                "git commit -qm files && printf 'unsaved\n' >> notes && printf 'qq\n' >> 'say \"hi\".txt' && "
                                "printf 'edit\n' >> a.txt && printf 'space\n' > 'notes ' && printf 'dash\n' > -n && ") + kOdd +
                           QStringLiteral("printf 'nl\n' > \"$nl\" && printf 'e9\n' > \"$e9\" && printf 'e8\n' > \"$e8\" && "
                                "ln -s a.txt link"));
        // Prints every file as name=contents, or name=gone, in a fixed order. The link is tested
        // first, because -e and cat would follow it and show a.txt; the "--" keeps cat from taking
        // the file "-n" for an option.
        const auto contents = [&] {
            return sh(repo, kOdd + QStringLiteral("for f in notes 'say \"hi\".txt' a.txt 'notes ' -n \"$nl\" \"$e9\" "
                                           "\"$e8\" link; do printf '%s=' \"$f\"; "
                                           "if [ -L \"$f\" ]; then readlink \"$f\"; elif [ -e \"$f\" ]; then cat -- \"$f\"; "
                                           "else echo gone; fi; done"));
        };
        const QByteArray before = contents();
        struct Case {
            std::string path;
            QByteArray from;  // what the listing shows before, then after
            QByteArray to;
        };
        // The first five are untracked, so a discard removes them; for the link that means the
        // link and not its target. The last is tracked and falls back to its committed line:
        // "q\nqq" becomes "q".
        const Case cases[] = {
            {"notes ", "notes =space\n", "notes =gone\n"},
            {"-n", "-n=dash\n", "-n=gone\n"},
            {"new\nline", "new\nline=nl\n", "new\nline=gone\n"},
            {"caf\xE9", "caf\xE9=e9\n", "caf\xE9=gone\n"},
            {"link", "link=a.txt\n", "link=gone\n"},
            {"say \"hi\".txt", "say \"hi\".txt=q\nqq\n", "say \"hi\".txt=q\n"},
        };
        DiffService service(home_->runner());
        service.load(repo.toStdString());
        waitUntilLoaded(service);
        // Carries the effect of each discard on to the next round. Comparing the whole listing
        // after every step shows both that the named file changed and that no other did.
        QByteArray expected = before;
        for (const Case& c : cases) {
            // Looked up by the exact bytes, since the display path may differ for such names, and
            // anew in each round because the reload replaces the list.
            const auto it = std::ranges::find_if(service.files(), [&](const DiffFile& f) {
                return f.exactPaths == std::vector<std::string>{c.path};
            });
            QVERIFY2(it != service.files().end(), c.path.c_str());
            bool done = false;
            service.discard(*it, repo.toStdString(), [&] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
            waitUntilLoaded(service);
            QVERIFY2(expected.contains(c.from), c.path.c_str());
            // Touches a single entry: "notes =space" has a space before the equals sign, so the
            // entry "notes=kept" does not match.
            expected.replace(c.from, c.to);
            QCOMPARE(contents(), expected);
        }
        // The neighbours most easily hit by mistake: the name without the trailing space, the name
        // that differs in one byte (E8 for E9) and the file the removed link pointed at.
        QVERIFY(expected.contains("notes=kept\nunsaved\n"));
        QVERIFY(expected.contains("caf\xE8=e8\n"));
        QVERIFY(expected.contains("a.txt=one\ntwo\nedit\n"));
    }

    void commitAll() {
        QTemporaryDir dir;
        const QString repo = makeRepository(dir, QStringLiteral("r"));
        DiffService service(home_->runner());
        QSignalSpy changed(&service, &DiffService::changed);
        // With nothing to commit the answer is false, and no changed signal means that no reload
        // was started.
        QCOMPARE(commit(service, "nothing", repo).ok, false);
        QCOMPARE(changed.count(), 0);

        // Git will not write the index while index.lock exists, so this commit fails although
        // there are changes. The log must still hold the first commit alone.
        sh(repo, QStringLiteral("printf 'x\\n' >> a.txt && printf 'n\\n' > new.txt && touch .git/index.lock"));
        QCOMPARE(commit(service, "locked", repo).ok, false);
        QCOMPARE(sh(repo, QStringLiteral("git log --format=%s")), QByteArray("init\n"));
        sh(repo, QStringLiteral("rm .git/index.lock"));

        // Begins with a dash and contains quotes and spaces, so it arrives whole only if it is
        // neither read as an option nor split by a shell.
        const std::string message = R"(-x "y" z)";
        const CommitAnswer answer = commit(service, message, repo);
        QVERIFY(answer.ok);
        QVERIFY(answer.reloading);
        waitUntilLoaded(service);
        QVERIFY(service.files().empty());
        // %B ends with the message's own line feed and git log adds one more, hence the two. The
        // empty status after it shows that the untracked new.txt was committed along with the
        // edit.
        QCOMPARE(sh(repo, QStringLiteral("git log -1 --format=%B")), QByteArray::fromStdString(message) + "\n\n");
        QCOMPARE(sh(repo, QStringLiteral("git status --porcelain")), QByteArray());
    }

    void scopeTexts() {
        QCOMPARE(title(DiffService::Scope::uncommitted), DisplayText::key("diff.scope.uncommitted"));
        QCOMPARE(title(DiffService::Scope::againstBase), DisplayText::key("diff.scope.againstBase"));
        QCOMPARE(fromRawValue<DiffService::Scope>("againstBase"), std::optional(DiffService::Scope::againstBase));
        // An unknown raw value gives no scope rather than a default one.
        QCOMPARE(fromRawValue<DiffService::Scope>("base"), std::nullopt);
    }
};

// Adds the class to the registry before main runs, under the name "DiffServiceTest", which is also
// the word that picks it on the command line.
ORVANE_APP_TEST(DiffServiceTest);

#include "diff_service_test.moc"
