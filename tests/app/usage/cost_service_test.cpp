/*
 * Drives the cost service through refresh() against a loopback server and a temporary home, and
 * checks the prices it picks, the summary it builds and the two files it keeps, a price cache and
 * a scan index. Fixture holds the inputs: clock, transcript, server answer and cache file. A test
 * sets these up, makes a service with service(), runs refreshed() to the end of a refresh, then
 * looks at the request count, the files and the summary. Later refreshes on the same service show
 * what it remembers.
 */
#include "app/usage/cost_service.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/usage/cost_index_file.hpp"
#include "core/activity/usage/cached_pricing.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/test_files.hpp"

using orvane::Date;
using orvane::CostService::Service;

namespace {

// Wednesday 2025-06-04 12:00 UTC.
constexpr double kNow = 1749038400;

// These prices, 2 and 10, differ from the 4 and 20 in the cache files, so the price in use tells
// which source won.
const QByteArray kCatalogue = R"({"anthropic":{"models":{"m":{"cost":{"input":2,"output":10}}}}})";

// One assistant record with its token counts. The fixed timestamp is the day before kNow, so the
// tokens fall in the current week. Tests that write two lines give them different ids.
QByteArray claudeLine(const char* id, int input, int output, const char* model = "m") {
    return QByteArray(R"({"type":"assistant","timestamp":"2025-06-03T10:00:00Z","cwd":"/w/app","message":{"id":"msg_)") +
           id + R"(","model":")" + model + R"(","usage":{"input_tokens":)" + QByteArray::number(input) +
           R"(,"output_tokens":)" + QByteArray::number(output) + "}}}\n";
}

// A temporary home with one Claude transcript, a data folder, a settable
// clock in UTC and a catalogue server.
struct Fixture {
    // Order matters here: members are initialised from top to bottom, and root, home, data, base
    // and transcript are built from the ones above them.
    QTemporaryDir dir;
    std::string root = QDir(dir.path()).canonicalPath().toStdString();
    std::string home = root + "/home";
    std::string data = root + "/data/Orvane";
    Date now = orvane::dateFromSeconds(kNow);
    orvane::testing::LoopbackHttpServer server;
    QUrl base = server.base();
    std::string transcript = home + "/.claude/projects/-w-app/a.jsonl";

    Fixture() {
        server.body = kCatalogue;
        writeTranscript(claudeLine("1", 1'000'000, 100'000));
    }

    // The clock lambda reads `now` through `this`, so the fixture must outlive the service; tests
    // declare it first. The base address is passed on at this call, so a test that changes it does
    // so before.
    std::unique_ptr<Service> service() {
        return std::make_unique<Service>(Service::Options{data, home, base, [this] { return now; },
                                                          [] { return orvane::TimeZone::utc(); }});
    }
    // Replaces the whole file and sets the same modification time again. After a rewrite the size
    // is therefore what tells the new content from the old.
    void writeTranscript(const QByteArray& content) const {
        orvane::testing::writeFile(QString::fromStdString(transcript), content);
        setTime(transcript, kNow - 3600);
    }
    // Sets access and modification time alike, in whole seconds. A failed comparison marks the
    // test as failed but by default returns from this helper alone, so the caller runs on.
    static void setTime(const std::string& path, double seconds) {
        const timespec t{static_cast<time_t>(seconds), 0};
        const timespec times[2] = {t, t};
        QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // The age counts back from the fixture's clock, and a negative one puts the fetch in the
    // future. The file holds seconds since 2001 in plain decimals: at kNow, an age of 60 gives
    // 770731200 - 60, written as 770731140.000.
    void writeCache(double ageSeconds, const QByteArray& table = R"({"m":{"inputPerMillion":4,"outputPerMillion":20}})") {
        const double at = orvane::secondsSince2001(now) - ageSeconds;
        orvane::testing::writeFile(QString::fromStdString(data + "/models-pricing.json"),
                                   R"({"table":)" + table + R"(,"fetchedAt":)" + QByteArray::number(at, 'f', 3) + "}");
    }
    // The marker for an unreadable file keeps a file that does not exist apart from an empty one
    // in the comparisons.
    [[nodiscard]] QByteArray read(const std::string& path) const {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // False means the refresh was still running after ten seconds. Waiting runs the event loop,
    // which the service needs to finish.
    static bool refreshed(Service& s) {
        s.refresh();
        return QTest::qWaitFor([&] { return !s.isRefreshing(); }, 10000);
    }
};

double weekTotal(const Service& s) { return s.summary().week.total(); }

}  // namespace

class CostServiceTest : public QObject {
    Q_OBJECT
private slots:
    void noCacheAndNoServerLeavesPricesMissing() {
        Fixture f;
        // Port 0 lets the system choose a free port. Once the socket is closed nothing listens
        // there, so the fetch fails without waiting for an answer.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        f.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        auto s = f.service();
        QVERIFY(Fixture::refreshed(*s));
        QVERIFY(s->pricingMissing());
        QVERIFY(s->pricing().empty());
        // Measured, but unpriced.
        QCOMPARE(s->summary().models.size(), std::size_t(1));
        // A missing price does not stop the scan: the model is listed with its usage, named as
        // unpriced, and adds 0 to the total.
        QCOMPARE(s->summary().unpricedModels, std::vector<std::string>{"m"});
        QCOMPARE(weekTotal(*s), 0.0);
    }

    // An expected input price of 4 means the cache was used, and 2 means the fetched catalogue
    // was.
    void theCacheAndTheFetch_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<double>("inputPrice");
        QTest::addColumn<bool>("fileRewritten");

        const QByteArray cached = R"({"m":{"inputPerMillion":4,"outputPerMillion":20}})";
        QTest::newRow("23 hours old: no request") << 23 * 3600.0 << cached << 200 << kCatalogue << 0 << 4.0 << false;
        // The limit is inclusive: exactly 86400 seconds is already stale, while the 82800 seconds
        // of the row above are still fresh. A failed fetch falls back to the stale table rather
        // than to no prices.
        QTest::newRow("a day old, 500: cache in use") << 86400.0 << cached << 500 << kCatalogue << 1 << 4.0 << false;
        // The answer has no body and the file stays byte for byte the same, so the stored fetch
        // time is not renewed either.
        QTest::newRow("a day old, 304: cache in use") << 86400.0 << cached << 304 << QByteArray() << 1 << 4.0 << false;
        // A successful answer without a single model must not replace a usable table.
        QTest::newRow("empty table fetched: old kept") << 86400.0 << cached << 200 << QByteArray("{}") << 1 << 4.0
                                                       << false;
        QTest::newRow("fetched: new table") << 86400.0 << cached << 200 << kCatalogue << 1 << 2.0 << true;
        // An age of -3600 stores a time one hour ahead of the clock. Taken as fresh, such a file
        // would block fetches until the clock caught up.
        QTest::newRow("from the future: stale") << -3600.0 << cached << 200 << kCatalogue << 1 << 2.0 << true;
        // At 60 seconds this file would count as fresh, but the incomplete entry "m" makes the
        // whole table unusable, the complete "n" included, so a fetch follows.
        QTest::newRow("a price without output voids the file")
            << 60.0 << QByteArray(R"({"m":{"inputPerMillion":4},"n":{"inputPerMillion":1,"outputPerMillion":1}})")
            << 200 << kCatalogue << 1 << 2.0 << true;
    }
    void theCacheAndTheFetch() {
        QFETCH(double, age);
        QFETCH(QByteArray, table);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(double, inputPrice);
        QFETCH(bool, fileRewritten);
        Fixture f;
        f.writeCache(age, table);
        f.server.status = status;
        f.server.body = body;
        // Taken before the service exists, so a write at any later point shows up as a difference.
        const QByteArray before = f.read(f.data + "/models-pricing.json");
        auto s = f.service();
        QVERIFY(Fixture::refreshed(*s));
        QCOMPARE(f.server.requests(), requests);
        QVERIFY(!s->pricingMissing());
        QCOMPARE(s->pricing().at("m").inputPerMillion, inputPrice);
        QCOMPARE(f.read(f.data + "/models-pricing.json") != before, fileRewritten);
        // 1M input and 0.1M output tokens at the table in use.
        QCOMPARE(weekTotal(*s), inputPrice * 1.0 + s->pricing().at("m").outputPerMillion * 0.1);
        // The guard is needed because front() on an empty list is undefined, and the fresh cache
        // row makes no request.
        if (requests > 0) QCOMPARE(f.server.paths.front(), QStringLiteral("/api.json"));
    }

    void aFetchIsStoredWithItsTimeSince2001Privately() {
        Fixture f;
        // One minute after the start of 2001 makes the stored value 60. Counted from 1970 it would
        // be 978307260, so a mix-up of the two epochs shows at once.
        f.now = orvane::dateFromSecondsSince2001(60);  // 2001-01-01 00:01:00 UTC
        auto s = f.service();
        QVERIFY(Fixture::refreshed(*s));
        const std::string file = f.data + "/models-pricing.json";
        QVERIFY2(f.read(file).contains(R"("fetchedAt":60)"), f.read(file).constData());
        struct stat info {};
        QCOMPARE(::stat(file.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        QCOMPARE(int(info.st_mode & 0777), 0600);
        const auto decoded = orvane::CachedPricingCodec::decode(f.read(file).toStdString());
        QVERIFY(decoded);
        QCOMPARE(decoded->table.size(), std::size_t(1));

        // Fresh now: a second refresh asks nothing.
        QVERIFY(Fixture::refreshed(*s));
        // The clock still stands at 60, so the stored table has age 0.
        QCOMPARE(f.server.requests(), 1);
    }

    void oneRefreshAtATime() {
        Fixture f;
        // The server takes the request but sends no answer, which keeps the refresh open for the
        // rest of the test.
        f.server.silent = true;
        auto s = f.service();
        QSignalSpy changes(s.get(), &Service::changed);
        s->refresh();
        QVERIFY(s->isRefreshing());
        QVERIFY(s->indexing());
        s->refresh();
        // The request reaches the server through the event loop, hence the polling. Two refresh()
        // calls came before it, and one request is all they made.
        QTRY_COMPARE(f.server.requests(), 1);
        // A dropped request starts nothing, then or later.
        s->refresh();
        QCoreApplication::processEvents();
        QCOMPARE(f.server.requests(), 1);
        // Nothing is published but the indexing flag until the refresh ends.
        QVERIFY(s->summary().models.empty());
    }

    void theIndexFile() {
        Fixture f;
        // Fresh prices keep the server out of this test, so just the scan and its index are at
        // work.
        f.writeCache(60);
        orvane::testing::writeFile(QString::fromStdString(f.data + "/cost-index.json"), "{}");
        // An entry matching the transcript's time and size is reused as it is.
        struct stat info {};
        QCOMPARE(::stat(f.transcript.c_str(), &info), 0);
        // Time and size must both match the file for the entry to be used. The model name "seeded"
        // does not occur in the transcript, so finding it in the summary shows that the file was
        // not parsed.
        orvane::CostService::IndexEntry seeded;
        seeded.mtime = kNow - 3600;
        seeded.size = static_cast<std::uint64_t>(info.st_size);
        seeded.stats.kind = "claude";
        seeded.stats.cwd = "/w/app";
        seeded.stats.buckets.add(20242, "seeded", {1000, 0, 0, 0});
        QVERIFY(orvane::CostIndexFile::write(f.data + "/cost-index-v3.bin", {{f.transcript, seeded}}));

        auto s = f.service();
        // The JSON index is removed by constructing the service, before any refresh.
        QVERIFY(!QFile::exists(QString::fromStdString(f.data + "/cost-index.json")));
        QVERIFY(Fixture::refreshed(*s));
        QCOMPARE(s->summary().models.front().key, std::string("seeded"));

        // Read once: a changed file is not read again while the index is in
        // memory, and a scan that changes nothing does not write it.
        const std::string indexFile = f.data + "/cost-index-v3.bin";
        // Unreadable content serves two checks: the summary would lose "seeded" if the index were
        // read again, and the garbage would vanish if it were written.
        orvane::testing::writeFile(QString::fromStdString(indexFile), "garbage");
        s->refresh();
        // The flag is up during a first refresh but not here, where a summary is already there to
        // show.
        QVERIFY(!s->indexing());
        QTRY_VERIFY(!s->isRefreshing());
        QCOMPARE(s->summary().models.front().key, std::string("seeded"));
        QCOMPARE(f.read(indexFile), QByteArray("garbage"));

        // A scan that reads anything writes it.
        f.writeTranscript(claudeLine("1", 1'000'000, 100'000) + claudeLine("2", 1'000'000, 0));
        QVERIFY(Fixture::refreshed(*s));
        const auto onDisk = orvane::CostIndexFile::read(indexFile);
        QCOMPARE(onDisk.size(), std::size_t(1));
        QVERIFY(onDisk.at(f.transcript).size > seeded.size);
        // The grown file was added to the stored entry rather than counted afresh: a new count
        // would hold "m" alone, without the seeded bucket.
        QVERIFY(onDisk.at(f.transcript).stats.buckets.contains(20242, "seeded"));
    }

    void theScanRunsOffTheMainThread() {
        Fixture f;
        f.writeCache(60);
        auto s = f.service();
        s->refresh();
        // The prices are settled at once from the fresh cache; the scan's
        // result arrives later, through the event loop.
        QVERIFY(s->isRefreshing());
        QVERIFY(s->summary().models.empty());
        QTRY_VERIFY(!s->isRefreshing());
        QCOMPARE(s->summary().models.size(), std::size_t(1));
        // Sessions are keyed by the path of their transcript, projects by the working folder named
        // in the records.
        QCOMPARE(s->summary().sessions.front().key, f.transcript);
        QCOMPARE(s->summary().projects.front().key, std::string("/w/app"));
        QVERIFY(!s->indexing());

        // Appended lines are counted by the next refresh.
        f.writeTranscript(claudeLine("1", 1'000'000, 100'000) + claudeLine("2", 1'000'000, 0));
        QVERIFY(Fixture::refreshed(*s));
        // 1,000,000 from the old line plus 1,000,000 from the new one. Counting the old line a
        // second time would give 3,000,000.
        QCOMPARE(s->summary().models.front().usage.input, std::int64_t(2'000'000));
    }
};

ORVANE_APP_TEST(CostServiceTest);
#include "cost_service_test.moc"
