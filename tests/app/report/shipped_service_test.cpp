/*
 * Checks how transcripts are found, read and indexed, how the weekly figures and the stored pill
 * follow from them, and how commits are counted for the shown week. A test writes files with
 * chosen modification times through Fixture, refreshes a service and then compares the recorded
 * reads, the index file, the settings and the report. The modification times matter as much as the
 * content, since they decide which files are considered and whether a file is read again. Git runs
 * are real and work on repositories made in the temporary folder.
 */
#include "app/report/shipped_service.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>

#include "app/platform/settings_store.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/test_files.hpp"

using orvane::Date;
using orvane::ShippedGitStats;
using orvane::ShippedService::ScanJob;
using orvane::ShippedService::Service;

namespace {

// Wednesday 2025-06-04 12:00 UTC; the week began Monday 2025-06-02.
constexpr double kNow = 1749038400;
// Two and a half days before kNow, at midnight UTC.
constexpr double kMonday = 1748822400;
constexpr double kDay = 86400;

// A prompt at `at` (seconds since 1970) in `cwd`, padded with `pad` bytes.
QByteArray prompt(double at, const char* cwd = "/w/shop", qsizetype pad = 0) {
    // The printed time has the same length for these dates, so a line's length depends on the
    // folder and the padding alone. That lets a test measure prompt(0, cwd) and pad another line
    // to an exact byte count.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at), QTimeZone::utc());
    return R"({"type":"user","timestamp":")" + t.toString(Qt::ISODate).toUtf8() + R"(","cwd":")" + cwd +
           R"(","message":{"content":")" + QByteArray(pad, 'x') + "\"}}\n";
}

// Prompts every two minutes from `from` for `minutes`.
QByteArray session(double from, int minutes, const char* cwd = "/w/shop") {
    QByteArray out;
    // Both ends are included, so 60 minutes give 31 prompts.
    for (int m = 0; m <= minutes; m += 2) out += prompt(from + m * 60, cwd);
    return out;
}

// One call of the reader. The offset is where reading starts and the size is that of the whole
// file, not of the part read: a file grown from 10,000 to 12,000 bytes shows up as 10000 and
// 12000.
struct Read {
    std::string path;
    std::uint64_t offset, size;
};

// A temporary home, data folder and settings file, a clock in UTC and a
// reader that records every read.
struct Fixture {
    // Declared first because the members below are built from its path in the order of
    // declaration. Being destroyed last, it also keeps the files in place while the settings go.
    QTemporaryDir dir;
    // Links are resolved, so that the paths built here match the ones the service reports
    // character by character.
    std::string root = QDir(dir.path()).canonicalPath().toStdString();
    std::string home = root + "/home";
    std::string data = root + "/data/Orvane";
    Date now = orvane::dateFromSeconds(kNow);
    orvane::SettingsStore settings{root + "/config/settings.json"};
    // Guards the reads below, which the reader adds to from the service's scan threads while the
    // test runs on its own.
    std::mutex lock;
    std::vector<Read> reads;
    // What the service's git runs start from.
    std::vector<std::string> gitEnvironment;

    std::string claude(const std::string& name) const { return home + "/.claude/projects/-w-shop/" + name; }
    std::string codex(const std::string& name) const { return home + "/.codex/sessions/2025/06/03/" + name; }

    // The clock and the reader refer to this fixture, so it has to outlive the service; tests
    // declare it first. The git environment is handed over here and must be set before the call.
    std::unique_ptr<Service> service() {
        Service::Options o{data, home, &settings, [this] { return now; }, [] { return orvane::TimeZone::utc(); }, 2,
                           [this](const ScanJob& job, orvane::ShippedService::Continuation& into) {
                               {
                                   // The lock is held only for noting the read. It is released
                                   // before the transcript is parsed, so the two scan threads can
                                   // still work side by side.
                                   std::lock_guard guard(lock);
                                   reads.push_back({job.path, job.offset, job.size});
                               }
                               return orvane::ShippedService::readTranscript(job, into);
                           },
                           gitEnvironment};
        return std::make_unique<Service>(std::move(o));
    }
    // The time is set after writing, because writing would set it to the present. The default lies
    // an hour before the fixture's clock, well within the span that is indexed.
    void write(const std::string& path, const QByteArray& content, double mtime = kNow - 3600) {
        orvane::testing::writeFile(QString::fromStdString(path), content);
        setTime(path, mtime);
    }
    void append(const std::string& path, const QByteArray& content, double mtime) {
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::Append));
        f.write(content);
        f.close();
        setTime(path, mtime);
    }
    // Sets access and modification time to whole seconds, so that the value in the index can be
    // compared exactly.
    static void setTime(const std::string& path, double seconds) {
        const timespec t{static_cast<time_t>(seconds), 0};
        const timespec times[2] = {t, t};
        QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Hands over the reads since the last call and starts a new list. Threads finish in no fixed
    // order, so the result is sorted by path.
    std::vector<Read> takeReads() {
        std::lock_guard guard(lock);
        auto out = std::move(reads);
        reads.clear();
        std::sort(out.begin(), out.end(), [](const Read& a, const Read& b) { return a.path < b.path; });
        return out;
    }
    // Starts a refresh and waits for the scan and the commit count, up to 20 seconds. The projects
    // are the folders whose commits are counted; none by default.
    static bool refreshed(Service& s, std::vector<std::string> projects = {}) {
        s.refresh(std::move(projects));
        return QTest::qWaitFor([&] { return !s.isRefreshing() && !s.isCountingCommits(); }, 20000);
    }
    // For use after setWeekOffset(), which counts commits for the new week without a new scan.
    static bool settled(Service& s) {
        return QTest::qWaitFor([&] { return !s.isCountingCommits(); }, 20000);
    }
    QJsonObject indexFile() const { return orvane::testing::readJsonObject(QString::fromStdString(data + "/shipped-index.json")); }
};

}  // namespace

class ShippedServiceTest : public QObject {
    Q_OBJECT
private slots:
    // The modification time alone limits the scan: 42 days old to the second is still taken, one
    // second more is not. Hidden folders, other endings and other spellings of the ending are
    // passed over, which leaves three files to read.
    void theFirstRefreshIndexesTheSecondReadsNothing() {
        Fixture f;
        f.write(f.claude("a.jsonl"), session(kMonday + 9 * 3600, 60));
        f.write(f.codex("rollout-1.jsonl"), session(kMonday + kDay + 14 * 3600, 30, "/w/api"));
        f.write(f.claude("old.jsonl"), session(kMonday - 30 * kDay, 30), kNow - 42 * kDay - 1);
        // Indexed because of its file time, but its prompts lie weeks back, so it adds nothing to
        // this week's figures.
        f.write(f.claude("edge.jsonl"), session(kMonday - 20 * kDay, 30), kNow - 42 * kDay);
        f.write(f.home + "/.claude/projects/.hidden/b.jsonl", session(kMonday, 30));
        f.write(f.claude("upper.JSONL"), session(kMonday, 30));
        f.write(f.claude("notes.jsonl.txt"), session(kMonday, 30));
        // A FIFO with a transcript's name must not stall the scan.
        QCOMPARE(::mkfifo(f.claude("pipe.jsonl").c_str(), 0600), 0);

        auto s = f.service();
        // Called directly rather than through refreshed(), so that the state can be seen while the
        // first scan runs.
        s->refresh({});
        QVERIFY(s->indexing());
        QVERIFY(QTest::qWaitFor([&] { return !s->isRefreshing(); }, 20000));
        QVERIFY(!s->indexing());
        const auto reads = f.takeReads();
        QCOMPARE(reads.size(), std::size_t(3));
        QCOMPARE(reads[0].path, f.claude("a.jsonl"));
        QCOMPARE(reads[1].path, f.claude("edge.jsonl"));
        QCOMPARE(reads[2].path, f.codex("rollout-1.jsonl"));
        for (const Read& r : reads) QCOMPARE(r.offset, std::uint64_t(0));

        const QJsonObject index = f.indexFile();
        QCOMPARE(index.keys().size(), 3);
        const QJsonObject entry = index.value(QString::fromStdString(f.claude("a.jsonl"))).toObject();
        QCOMPARE(entry.value("mtime").toDouble(), kNow - 3600);
        QCOMPARE(entry.value("size").toInteger(), QFileInfo(QString::fromStdString(f.claude("a.jsonl"))).size());
        const QJsonObject stats = entry.value("stats").toObject();
        QCOMPARE(stats.value("kind").toString(), QStringLiteral("claude"));
        QCOMPARE(stats.value("cwd").toString(), QStringLiteral("/w/shop"));
        QCOMPARE(stats.value("prompts").toInt(), 31);
        // The prompts are two minutes apart and merge into one interval.
        QCOMPARE(stats.value("intervals").toArray().size(), 1);
        // These transcripts hold user prompts only, and the key is left out rather than written
        // empty.
        QVERIFY(!entry.contains("lastMessageID"));

        QVERIFY(s->report());
        // 60 minutes from one file and 30 from the other; the pill shows the same sum as 1.5
        // hours.
        QCOMPARE(s->report()->agentSeconds, 90 * 60.0);
        QCOMPARE(s->report()->sessions, std::int64_t(2));
        QCOMPARE(s->pillHours(), std::optional<double>(1.5));
        QCOMPARE(f.settings.doubleValue("shipped.pillHours"), std::optional<double>(1.5));
        // The week is stored beside the hours, so that a later launch can tell whether the figure
        // still applies.
        QCOMPARE(f.settings.doubleValue("shipped.pillWeekStart"), std::optional<double>(kMonday));

        QVERIFY(Fixture::refreshed(*s));
        QVERIFY(f.takeReads().empty());
        QCOMPARE(f.indexFile(), index);

        // A new service (the next launch) reads the index file, and no transcript.
        auto next = f.service();
        // Asked before any refresh, so the value can only come from the settings.
        QCOMPARE(next->pillHours(), std::optional<double>(1.5));
        QVERIFY(Fixture::refreshed(*next));
        QVERIFY(f.takeReads().empty());
        QCOMPARE(next->report()->agentSeconds, 90 * 60.0);
    }

    void aGrownFileIsReadFromItsOldSizeAChangedOneWhole() {
        Fixture f;
        // 10,000 bytes of whole lines.
        QByteArray first = session(kMonday + 9 * 3600, 20);
        // The padding fills what is left after the session and an unpadded line. This last prompt
        // comes at 1500 seconds, five minutes after the session's end at 1200, and still joins its
        // interval.
        first += prompt(kMonday + 9 * 3600 + 1500, "/w/shop", 10000 - first.size() - prompt(0, "/w/shop").size());
        QCOMPARE(first.size(), 10000);
        f.write(f.claude("a.jsonl"), first);
        auto s = f.service();
        QVERIFY(Fixture::refreshed(*s));
        // Drops the reads of the first scan, so that the next check sees the second one alone.
        f.takeReads();

        QByteArray more = session(kMonday + 10 * 3600, 10);
        more += prompt(kMonday + 10 * 3600 + 700, "/w/shop", 2000 - more.size() - prompt(0, "/w/shop").size());
        QCOMPARE(more.size(), 2000);
        f.append(f.claude("a.jsonl"), more, kNow - 60);
        QVERIFY(Fixture::refreshed(*s));
        auto reads = f.takeReads();
        QCOMPARE(reads.size(), std::size_t(1));
        // The file grew, so reading goes on at the old end; the earlier part is not read twice.
        QCOMPARE(reads[0].offset, std::uint64_t(10000));
        QCOMPARE(reads[0].size, std::uint64_t(12000));
        // Continued: 11 + 1 prompts, then 6 + 1, in two intervals.
        QCOMPARE(s->report()->prompts, std::int64_t(19));
        // The gap from 09:25 to 10:00 splits the time in two: 1500 seconds and then 700, the 35
        // minutes between them not counted.
        QCOMPARE(s->report()->agentSeconds, 1500.0 + 700.0);

        // The same size with a new time: read whole, counted once.
        Fixture::setTime(f.claude("a.jsonl"), kNow - 30);
        QVERIFY(Fixture::refreshed(*s));
        reads = f.takeReads();
        QCOMPARE(reads.size(), std::size_t(1));
        // A new time without growth can't be an append, so the file is read from the start. The
        // result replaces the old figures; adding to them would give 38 prompts.
        QCOMPARE(reads[0].offset, std::uint64_t(0));
        QCOMPARE(s->report()->prompts, std::int64_t(19));

        // A line still being written is read whole the next time.
        f.append(f.claude("a.jsonl"), prompt(kMonday + 11 * 3600).chopped(10), kNow - 20);
        QVERIFY(Fixture::refreshed(*s));
        QCOMPARE(s->report()->prompts, std::int64_t(19));
        f.append(f.claude("a.jsonl"), prompt(kMonday + 11 * 3600).right(10), kNow - 10);
        QVERIFY(Fixture::refreshed(*s));
        reads = f.takeReads();
        // Reading starts where the unfinished line began, not where the file ended at the last
        // scan; otherwise its first part would be lost and the prompt with it.
        QCOMPARE(reads.back().offset, std::uint64_t(12000));
        QCOMPARE(s->report()->prompts, std::int64_t(20));
    }

    // The index here is valid JSON, but its entry lacks the size and the statistics. It must not
    // stop the refresh: both files are read and the stray entry is gone from the new index.
    void oldFilesDropOutAndACorruptIndexIsRebuilt() {
        Fixture f;
        f.write(f.claude("a.jsonl"), session(kMonday + 9 * 3600, 10));
        f.write(f.claude("b.jsonl"), session(kMonday + 12 * 3600, 10));
        orvane::testing::writeFile(QString::fromStdString(f.data + "/shipped-index.json"), R"({"x":{"mtime":1}})");
        auto s = f.service();
        QVERIFY(Fixture::refreshed(*s));
        QCOMPARE(f.takeReads().size(), std::size_t(2));
        QCOMPARE(f.indexFile().keys().size(), 2);

        // One second past the limit. The file still exists, yet its entry leaves the index without
        // the file being read.
        Fixture::setTime(f.claude("b.jsonl"), kNow - 42 * kDay - 1);
        QVERIFY(Fixture::refreshed(*s));
        QVERIFY(f.takeReads().empty());
        QCOMPARE(f.indexFile().keys(), QStringList{QString::fromStdString(f.claude("a.jsonl"))});
        QCOMPARE(s->indexedFiles(), std::size_t(1));
    }

    void thePillBelongsToTheCurrentWeekOnly() {
        Fixture f;
        f.settings.setValue("shipped.pillHours", 7.5);
        f.settings.setValue("shipped.pillWeekStart", kMonday - 7 * kDay);
        // The stored hours belong to the week before, so they are not shown; with this week's
        // start the same 7.5 is accepted.
        QCOMPARE(f.service()->pillHours(), std::nullopt);
        f.settings.setValue("shipped.pillWeekStart", kMonday);
        QCOMPARE(f.service()->pillHours(), std::optional<double>(7.5));

        f.write(f.claude("a.jsonl"), session(kMonday - 7 * kDay + 9 * 3600, 60));
        auto s = f.service();
        s->setWeekOffset(-7);
        // Offsets are held between -4 and 0: -7 becomes -4 here, and 3 becomes 0 further down.
        QCOMPARE(s->weekOffset(), std::int64_t(-4));
        QVERIFY(Fixture::settled(*s));
        s->setWeekOffset(-1);
        QVERIFY(Fixture::refreshed(*s));
        // Last week shown: the pill and its figures stay as they were.
        QCOMPARE(s->report()->agentSeconds, 3600.0);
        QCOMPARE(s->pillHours(), std::optional<double>(7.5));
        QCOMPARE(f.settings.doubleValue("shipped.pillHours"), std::optional<double>(7.5));
        QVERIFY(!s->isPersonalBest());
        s->setWeekOffset(3);
        QCOMPARE(s->weekOffset(), std::int64_t(0));
        // Back on the current week, which has no sessions, the stored 7.5 gives way to 0 at once,
        // without another refresh.
        QCOMPARE(s->pillHours(), std::optional<double>(0.0));
        // The best week is last week's single hour, although the current week is the one shown.
        QCOMPARE(f.settings.doubleValue("shipped.bestWeekSeconds"), std::optional<double>(3600));
        QVERIFY(Fixture::settled(*s));
        // The same offset again starts no git run.
        s->setWeekOffset(0);
        QVERIFY(!s->isCountingCommits());
    }

    void gitCountsEachRepositoryOnceForTheShownWeek() {
        orvane::testing::GitHome gitHome;
        Fixture f;
        f.gitEnvironment = gitHome.environment();
        const QString repo = QString::fromStdString(f.root + "/shop");
        QDir().mkpath(repo + "/web");
        // Commits a new file of three lines with both git dates set to the same moment. The
        // message stands in single quotes in the shell, so it may contain line breaks but no
        // single quote.
        const auto commit = [&](const char* file, double at, const char* message) {
            const QString date = QStringLiteral("@%1 +0000").arg(static_cast<qint64>(at));
            gitHome.sh(repo, QStringLiteral("printf 'a\\nb\\nc\\n' > %1 && git add %1 && "
                                                     "GIT_AUTHOR_DATE='%2' GIT_COMMITTER_DATE='%2' git commit -qm '%3'")
                                          .arg(QString::fromUtf8(file), date, QString::fromUtf8(message)));
        };
        gitHome.sh(repo, QStringLiteral("git init -q"));
        commit("last.txt", kMonday - 3 * kDay, "last week");
        commit("one.txt", kMonday + 3600, "one");
        // The blank line makes the last line a trailer, so this commit counts as co-authored.
        commit("web/two.txt", kMonday + 2 * kDay, "two\n\nCo-Authored-By: Claude <noreply@anthropic.com>");
        // A task worktree of the same repository is a project of its own.
        const std::string task = f.root + "/shop-task";
        // The worktree is made after the commits and its branch shares them, so both folders see
        // the same two commits of the week.
        gitHome.sh(repo, QStringLiteral("git worktree add -q -b task '%1'").arg(QString::fromStdString(task)));
        const QString quiet = QString::fromStdString(f.root + "/quiet");
        QDir().mkpath(quiet);
        // A repository whose only commit dates from 2023, far outside the shown week.
        gitHome.sh(quiet, QStringLiteral("git init -q && GIT_COMMITTER_DATE='@1700000000 +0000' "
                                                  "git commit -q --allow-empty -m old"));
        const std::string plain = f.root + "/plain";
        QDir().mkpath(QString::fromStdString(plain));
        const std::string empty = f.root + "/empty";
        // A repository without a commit, where git has no history to read; it must not upset the
        // count for the others.
        gitHome.sh(f.dir.path(), QStringLiteral("git init -q empty"));

        auto s = f.service();
        // A folder inside the repository has no ".git" of its own, so it is no repository.
        const std::vector<std::string> projects = {repo.toStdString(), task, repo.toStdString() + "/web",
                                                   quiet.toStdString(), plain, empty};
        QVERIFY(Fixture::refreshed(*s, projects));
        // Two commits, one of them co-authored, with two files of three lines each added and
        // nothing removed.
        const ShippedGitStats week{2, 1, 6, 0};
        // Both folders of the repository get its figures. The inner folder, the quiet and the
        // empty repository and the plain folder have no entry at all, rather than one with zeros.
        QCOMPARE(s->gitByProject(), (std::map<std::string, ShippedGitStats>{{repo.toStdString(), week},
                                                                            {task, week}}));
        // The total stays at two commits although two projects list them, because they share one
        // repository.
        QCOMPARE(s->report()->git, week);
        // Last week does have a commit, but git is run for the shown week only, so the report used
        // for comparison carries none.
        QCOMPARE(s->previousReport()->git, ShippedGitStats{});

        s->setWeekOffset(-1);
        // Until its own run ends, the week shows no other week's commits.
        QCOMPARE(s->report()->git, ShippedGitStats{});
        QVERIFY(s->gitByProject().empty());
        QVERIFY(Fixture::settled(*s));
        QCOMPARE(s->report()->git, (ShippedGitStats{1, 0, 3, 0}));

        // A newer week supersedes: only the last one selected shows.
        s->setWeekOffset(-2);
        // Selected without waiting, so the run for -2 may still be going and its result must not
        // land in the current week.
        s->setWeekOffset(0);
        QVERIFY(Fixture::settled(*s));
        QCOMPARE(s->report()->git, week);
        QCOMPARE(s->gitByProject().size(), std::size_t(2));
    }
};

// The class is declared in a source file, so the code generated for Q_OBJECT is included at the
// end, after the full declaration.
ORVANE_APP_TEST(ShippedServiceTest);
#include "shipped_service_test.moc"
