#include "app/usage/history_service.hpp"

#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <set>

#include "core/activity/history/transcript_record.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"
#include "tests/app/usage/history_fixture.hpp"
#include "tests/app/posted_events.hpp"

using namespace orvane;
using historytest::Bench;

namespace {

std::set<std::string> titles(const std::vector<SessionRecord>& records) {
    std::set<std::string> out;
    for (const auto& r : records) out.insert(r.title);
    return out;
}

// Sets the file's modification time to `seconds` since 1970, with fraction.
bool setModified(const QString& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[1].tv_sec)) * 1e9);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Replaces one text of the file by another of the same length.
void rewrite(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    QVERIFY(bytes.contains(from));
    orvane::testing::writeFile(path, bytes.replace(from, to));
}

}  // namespace

class HistoryServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Claude one level below each project folder, Codex exactly four levels,
    // Gemini ".jsonl" session chats hinted by their folder's marker.
    void walkVisitsTheFixedDepthsOnly() {
        Bench bench;
        QVERIFY(bench.setUp());
        // Neither a FIFO marker nor a FIFO transcript may block the walk.
        QVERIFY(QDir().mkpath(bench.home + "/.gemini/tmp/fifo/chats"));
        QVERIFY(::mkfifo(QFile::encodeName(bench.home + "/.gemini/tmp/fifo/.project_root").constData(), 0600) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(bench.home + "/.claude/projects/-w-shop/pipe.jsonl").constData(), 0600) == 0);
        orvane::testing::writeFile(bench.home + "/.gemini/tmp/fifo/chats/session-2025-06-03T12-00-fff.jsonl", "{}\n");

        const auto candidates = HistoryFiles::transcriptCandidates(bench.home.toStdString());
        std::set<std::tuple<std::string, SessionHistory::Provider, std::optional<std::string>>> found;
        for (const auto& c : candidates) found.insert({c.path.substr(bench.home.size()), c.provider, c.projectPathHint});
        using P = SessionHistory::Provider;
        const decltype(found) expected{
            {historytest::kClaude, P::claude, std::nullopt},
            {"/.claude/projects/-w-shop/pipe.jsonl", P::claude, std::nullopt},
            {historytest::kCodex, P::codex, std::nullopt},
            {historytest::kGemini, P::gemini, std::string("/w/proj")},
            {historytest::kGeminiUnhinted, P::gemini, std::nullopt},
            {"/.gemini/tmp/fifo/chats/session-2025-06-03T12-00-fff.jsonl", P::gemini, std::nullopt},
        };
        QCOMPARE(found, expected);
        // Claude first, then Gemini, then Codex.
        QCOMPARE(candidates.front().provider, P::claude);
        QCOMPARE(candidates.back().provider, P::codex);

        // The pipe is never opened, so the reindexing finishes with the rest.
        auto service = bench.service();
        QVERIFY(historytest::refreshed(*service));
        QCOMPARE(titles(service->records()), (std::set<std::string>{"Fix the checkout flow", "Add a health endpoint",
                                                                    "Explain the parser", "Rename the module"}));
        for (const auto& r : service->records()) {
            if (r.title == "Explain the parser") QCOMPARE(r.projectPath, std::string("/w/proj"));
        }
        QVERIFY(!service->index().entries.contains(bench.home.toStdString() + "/.claude/projects/-w-shop/pipe.jsonl"));
    }

    // Head: the first 300 lines of the first 192,000 bytes; tail: the last
    // 300 of the last 64,000; the sheet's read: every line of the last
    // 2,000,000 bytes.
    void headAndTailReads() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString small = dir.filePath("small"), big = dir.filePath("big"), huge = dir.filePath("huge");
        orvane::testing::writeFile(small, "one\ntwo\n");
        const QByteArray line = QByteArray(99, 'x') + "\n";
        orvane::testing::writeFile(big, line.repeated(10'000));
        const auto head = HistoryFiles::readHead(big.toStdString(), 192'000, 300);
        const auto tail = HistoryFiles::readTail(big.toStdString(), 64'000, 300);
        QCOMPARE(head.size(), std::size_t{300});
        QCOMPARE(tail.size(), std::size_t{300});
        for (const auto& l : head) QCOMPARE(l.size(), std::size_t{99});
        for (std::size_t i = 0; i + 1 < tail.size(); ++i) QCOMPARE(tail[i].size(), std::size_t{99});
        QCOMPARE(tail.back(), std::string());

        const std::vector<std::string> whole{"one", "two", ""};
        QCOMPARE(HistoryFiles::readHead(small.toStdString(), 192'000, 300), whole);
        QCOMPARE(HistoryFiles::readTail(small.toStdString(), 64'000, 300), whole);
        QCOMPARE(HistoryFiles::readTailLines(small.toStdString(), 2'000'000), whole);

        // 5,000,000 bytes: the last 2,000,000 only, the first piece cut.
        orvane::testing::writeFile(huge, QByteArray("first\n") + QByteArray(99, 'y').append('\n').repeated(50'000) +
                                             QByteArray(999'994, 'z'));
        const auto lines = HistoryFiles::readTailLines(huge.toStdString(), 2'000'000);
        std::size_t bytes = 0;
        for (const auto& l : lines) bytes += l.size() + 1;
        QCOMPARE(bytes - 1, std::size_t{2'000'000});
        QCOMPARE(lines.back(), std::string(999'994, 'z'));

        // Missing, a folder, a FIFO, invalid UTF-8.
        QVERIFY(HistoryFiles::readHead(dir.filePath("none").toStdString(), 100, 10).empty());
        QVERIFY(HistoryFiles::readTail(dir.path().toStdString(), 100, 10).empty());
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(HistoryFiles::readTailLines(dir.filePath("fifo").toStdString(), 100).empty());
        orvane::testing::writeFile(dir.filePath("bad"), "a\xFF" "b\n");
        QCOMPARE(HistoryFiles::readHead(dir.filePath("bad").toStdString(), 100, 10),
                 (std::vector<std::string>{"a\xEF\xBF\xBD" "b", ""}));
    }

    // The first refresh publishes what it has and indexes off the main
    // thread; a refresh meanwhile does nothing; the cache lands in a private
    // folder; later refreshes read only what changed.
    void refreshReindexesOnlyWhatChanged() {
        Bench bench;
        QVERIFY(bench.setUp());
        std::unique_ptr<HistoryService> service;
        QThread* worker = nullptr;
        {
            HistoryServiceOptions options;
            options.home = bench.home.toStdString();
            options.indexFile = bench.index.toStdString();
            auto gate = bench.gate;
            options.workerStarted = [gate, &worker] {
                worker = QThread::currentThread();
                gate->acquire();
            };
            service = std::make_unique<HistoryService>(std::move(options));
        }
        QSignalSpy reindexed(service.get(), &HistoryService::reindexed);
        service->refresh();
        QVERIFY(service->indexing());
        QTRY_VERIFY(service->loaded());  // the cache, read off this thread: none
        QVERIFY(service->records().empty());
        service->refresh();
        bench.release();
        QVERIFY(reindexed.wait(10000));
        // No second walk is under way or still to come.
        QVERIFY(orvane::testing::settle());
        QCOMPARE(reindexed.size(), 1);
        QVERIFY(worker != nullptr && worker != QThread::currentThread());
        QVERIFY(!service->indexing());
        QCOMPARE(service->records().size(), std::size_t{4});
        QCOMPARE(service->results().size(), std::size_t{4});

        // The cache: a private folder, a private file, the index as applied.
        QFile file(bench.index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(HistoryIndex::decode(file.readAll().toStdString()), std::optional(service->index()));
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(bench.index).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t{0600});
        struct stat folder {};
        QVERIFY(::stat(QFile::encodeName(QFileInfo(bench.index).path()).constData(), &folder) == 0);
        QCOMPARE(folder.st_mode & 0777, mode_t{0700});

        // Same size, time moved 0.0005 s: kept; moved 0.002 s: read again.
        const QString claude = bench.home + historytest::kClaude;
        const double mtime = service->index().entries.at(claude.toStdString()).mtime;
        rewrite(claude, "checkout flow", "checkout slow");
        QVERIFY(setModified(claude, mtime + 0.0005));
        QVERIFY(historytest::refreshed(*service));
        QVERIFY(titles(service->records()).contains("Fix the checkout flow"));
        QVERIFY(setModified(claude, mtime + 0.002));
        QVERIFY(historytest::refreshed(*service));
        QVERIFY(titles(service->records()).contains("Fix the checkout slow"));

        // A vanished transcript leaves; a search runs on each change.
        QVERIFY(QFile::remove(bench.home + historytest::kCodex));
        service->setQueryText("health");
        QCOMPARE(service->results().size(), std::size_t{1});
        QVERIFY(historytest::refreshed(*service));
        QCOMPARE(service->records().size(), std::size_t{3});
        QVERIFY(service->results().empty());
    }

    // A cache that decodes is shown before any transcript is read; one that
    // does not is ignored whole and replaced by the next write.
    void cacheIsShownAtOnceOrIgnoredWhole() {
        const SessionRecord kept{.id = "kept", .title = "From the cache", .filePath = "/gone.jsonl"};
        const HistoryIndex valid(1, {{"/gone.jsonl", {1.0, 10, kept}}});
        std::string missingKey = valid.encode();
        missingKey.replace(missingKey.find("\"byteSize\""), 10, "\"bytes\"");
        std::string wrongType = valid.encode();
        wrongType.replace(wrongType.find("\"version\":1"), 11, "\"version\":\"1\"");
        struct Case {
            const char* name;
            std::string text;
            std::size_t shownAtOnce;
        };
        const std::vector<Case> cases{
            {"valid", valid.encode(), 1},
            {"missing key", missingKey, 0},
            {"wrong type", wrongType, 0},
            {"not JSON", "{\"version\":1,", 0},
        };
        for (const auto& c : cases) {
            Bench bench;
            QVERIFY(bench.setUp());
            bench.held = true;
            QVERIFY(QDir().mkpath(QFileInfo(bench.index).path()));
            orvane::testing::writeFile(bench.index, QByteArray::fromStdString(c.text));
            auto service = bench.service();
            service->refresh();
            QTRY_VERIFY(service->loaded());
            QCOMPARE(service->records().size(), c.shownAtOnce);
            QCOMPARE(service->indexing(), true);
            bench.release();
            QVERIFY(QTest::qWaitFor([&] { return !service->indexing(); }, 10000));
            // The vanished file's record is gone, the transcripts are in.
            QCOMPARE(service->records().size(), std::size_t{4});
            QFile file(bench.index);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(HistoryIndex::decode(file.readAll().toStdString()).has_value(), c.name);
        }
    }

    // A large history: a keystroke answers with the latest records scored,
    // the older ones follow between events; an empty query shares the
    // records rather than copying them.
    void aKeystrokeAnswersBeforeTheWholeHistoryIsSearched() {
        Bench bench;
        QVERIFY(bench.setUp());
        bench.held = true;
        constexpr int count = 3 * static_cast<int>(HistoryService::searchSlice) + 10;
        HistoryIndex cache(1, {});
        for (int i = 0; i < count; ++i) {
            const std::string path = "/gone/" + std::to_string(i) + ".jsonl";
            cache.entries.emplace(path, HistoryIndex::Entry{1.0, 10,
                                                            SessionRecord{.id = std::to_string(i),
                                                                          .title = "match " + std::to_string(i),
                                                                          .lastActivityAt = dateFromSeconds(1e9 + i),
                                                                          .filePath = path}});
        }
        QVERIFY(QDir().mkpath(QFileInfo(bench.index).path()));
        orvane::testing::writeFile(bench.index, QByteArray::fromStdString(cache.encode()));
        auto service = bench.service();
        service->refresh();
        QTRY_VERIFY(service->loaded());
        QCOMPARE(service->records().size(), std::size_t(count));
        QCOMPARE(service->sharedResults().get(), &service->records());

        service->setQueryText("match");
        QVERIFY(service->searching());
        QCOMPARE(service->results().size(), HistoryService::searchSlice);
        QCOMPARE(service->results().front().id, std::to_string(count - 1));  // the latest first
        QTRY_VERIFY(!service->searching());
        QCOMPARE(service->results().size(), std::size_t(count));

        // A newer keystroke replaces the search under way.
        service->setQueryText("match 1");
        service->setQueryText("match 12");
        QTRY_VERIFY(!service->searching());
        QVERIFY(!service->results().empty());
        for (const auto& r : service->results()) QVERIFY(r.title.find("12") != std::string::npos);
        bench.release();
        QTRY_VERIFY(!service->indexing());
    }

    // The search folds under the interface language, whatever the system's.
    void queryFollowsTheInterfaceLanguage() {
        Bench bench;
        QVERIFY(bench.setUp());
        const AppLanguage before = L10n::language();
        L10n::setLanguage(AppLanguage::de);
        auto service = bench.service();
        QCOMPARE(service->query().locale, std::string("de_DE"));
        L10n::setLanguage(AppLanguage::fr);
        service->setQueryText("x");
        QCOMPARE(service->query().locale, std::string("fr_FR"));
        L10n::setLanguage(before);
    }
};

ORVANE_APP_TEST(HistoryServiceTest);
#include "history_service_test.moc"
