/*
 * Runs the Discover service against a loopback HTTP server and local git repositories, covering
 * fetching, freshness, failures, the cache file and cloning. Calls that load or clone return at
 * once, so tests wait for the loading keys to empty or for the clone state to leave cloning before
 * they look at results. Pages and errors are looked up by a text key, built from the four filters
 * or from the lower-cased search text. Time stands still unless a test moves clock_, which the
 * service reads through a callback. Instances made from options() share one cache file, which is
 * removed before each test.
 */
#include "app/radar/discover_service.hpp"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/l10n/l10n.hpp"
#include "core/radar/radar_date.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/git/git_fixture.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;
using namespace orvane::DiscoverService;

namespace {

QByteArray answerWith(std::int64_t id, const QByteArray& fullName) {
    return QByteArrayLiteral("{\"total_count\":1,\"items\":[{\"id\":") + QByteArray::number(id) +
           ",\"full_name\":\"" + fullName + "\",\"stargazers_count\":50,\"forks_count\":2," +
           "\"html_url\":\"https://github.com/" + fullName +
           "\",\"topics\":[],\"created_at\":\"2025-06-02T08:00:00Z\"}]}";
}

// Category, range, sort and model in that order, matching the arguments in loadTrending().
const std::string trendingKey = "trending|week|stars|all";

}  // namespace

class DiscoverServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Date clock_ = *Radar::parseDate("2025-06-08T12:00:00Z");

    // The clock callback captures this, so moving clock_ later also moves the time of a service
    // that is already built. The base address sends requests to the loopback server, and the zone
    // is fixed so that the machine's own plays no part.
    Options options(const testing::LoopbackHttpServer& server) {
        Options o;
        o.apiBase = server.base();
        o.cacheFile = dir_.filePath(QStringLiteral("discover-cache.json")).toStdString();
        o.clock = [this] { return clock_; };
        o.zone = TimeZone::utc();
        o.home = dir_.filePath(QStringLiteral("home")).toStdString();
        return o;
    }
    // True at once when nothing is loading, so it has to follow the call that starts the work.
    // False means a load was still running after ten seconds.
    static bool settle(const Service& service) {
        return QTest::qWaitFor([&] { return service.loadingKeys().empty(); }, 10000);
    }
    void loadTrending(Service& service) {
        service.load(RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all);
    }

private slots:
    // The temporary folder belongs to the test object and is shared by all its tests. Without the
    // removal, a page cached by one test would still be fresh in the next, and no request would be
    // sent.
    void init() {
        QFile::remove(dir_.filePath(QStringLiteral("discover-cache.json")));
        clock_ = *Radar::parseDate("2025-06-08T12:00:00Z");
        L10n::setLanguage(AppLanguage::en);
    }

    void loadFetchesOncePerFreshWindow() {
        testing::LoopbackHttpServer server;
        server.body = answerWith(1, "octo/tool");
        Service service(options(server));
        loadTrending(service);
        loadTrending(service);
        // Even a refresh joins a load of the same key that is already running, so the three calls
        // make one request.
        service.refresh(RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all);
        QVERIFY(service.isLoading(trendingKey));
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 1);
        // The week is counted back from the clock: 8 June less seven days gives
        // created:>2025-06-01. In the query %3A is the colon, %3E the greater-than sign and %20
        // the space.
        QCOMPARE(server.paths.value(0),
                 QStringLiteral("/search/repositories?q=stars%3A%3E20%20created%3A%3E2025-06-01"
                                "&sort=stars&order=desc&per_page=30"));
        // Header names have no fixed case, so the head is lower-cased and the expected texts are
        // written that way.
        const QByteArray head = server.heads.value(0).toLower();
        QVERIFY(head.contains("\r\naccept: application/vnd.github+json"));
        QVERIFY(head.contains("\r\nuser-agent: orvane/"));
        QVERIFY(!head.contains("authorization"));
        const Page* page = service.page(trendingKey);
        // page() gives null for a key with nothing stored, so this check must come before the
        // pointer is used.
        QVERIFY(page);
        QCOMPARE(page->repos.size(), std::size_t{1});
        QCOMPARE(page->refreshedAt, clock_);

        // A page is fresh while it is younger than 900 seconds: at 899 the load does nothing, and
        // one second later it fetches again.
        clock_ += std::chrono::duration<double>(899);
        loadTrending(service);
        QVERIFY(!service.isLoading(trendingKey));
        clock_ += std::chrono::duration<double>(1);
        loadTrending(service);
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 2);
        // An explicit refresh bypasses freshness.
        service.refresh(RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all);
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 3);
    }

    void searchesShareOnePageAcrossCase() {
        testing::LoopbackHttpServer server;
        server.body = answerWith(2, "octo/mcp-server");
        Service service(options(server));
        // Neither text is a search: one is blank and the other has a single letter. The total of 1
        // further down also covers a request that would arrive late.
        service.search(" ");
        service.search("a");
        QCOMPARE(server.requests(), 0);
        // The request carries the text as it was typed, while the page is stored under the
        // lower-cased key. The second spelling therefore finds a fresh page and sends nothing.
        service.search("MCP Server");
        QVERIFY(settle(service));
        service.search("mcp server");
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 1);
        QVERIFY(server.paths.value(0).contains(QStringLiteral("q=MCP%20Server%20in%3Aname%2Cdescription&sort=stars")));
        QVERIFY(service.page("search|mcp server"));
    }

    void failuresAreKeptPerKeyAndStoredPagesStay() {
        testing::LoopbackHttpServer server;
        server.body = answerWith(1, "octo/tool");
        Service service(options(server));
        loadTrending(service);
        QVERIFY(settle(service));
        // A copy and not the pointer, so that a page changed by a later failure would show as a
        // difference.
        const Page stored = *service.page(trendingKey);

        // A 403 is reported as the rate limit, while other statuses such as the 502 below are
        // named by number.
        server.status = 403;
        service.refresh(RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all);
        QVERIFY(settle(service));
        QCOMPARE(*service.page(trendingKey), stored);
        QCOMPARE(service.error(trendingKey),
                 std::optional<std::string>("GitHub rate limit reached — wait a minute before retrying."));

        // A fetch of another key leaves this key's failure alone.
        server.status = 502;
        service.load(RepoCategory::agents, TimeRange::day, SortMode::active, ModelFilter::claude);
        QVERIFY(settle(service));
        QCOMPARE(service.error("agents|day|active|claude"), std::optional<std::string>("GitHub answered 502. Try again."));
        QVERIFY(service.error(trendingKey));

        // A 200 that does not decode, or no answer at all: the network text
        // only where nothing is stored.
        server.status = 200;
        // The item lacks the fields a repository needs, so decoding fails although the status is
        // 200.
        server.body = R"({"items":[{"id":1}]})";
        service.refresh(RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all);
        service.load(RepoCategory::mcp, TimeRange::day, SortMode::stars, ModelFilter::all);
        QVERIFY(settle(service));
        // The earlier rate limit message is gone as well: with a page stored, this kind of failure
        // leaves no text behind.
        QCOMPARE(service.error(trendingKey), std::nullopt);
        QCOMPARE(*service.page(trendingKey), stored);
        QCOMPARE(service.error("mcp|day|stars|all"),
                 std::optional<std::string>("Network unavailable — couldn't load this category."));
    }

    void aTransportFailureGivesTheNetworkTextOnlyWithoutAPage() {
        testing::LoopbackHttpServer server;
        server.silent = true;
        Options o = options(server);
        // Far below the ten seconds settle() allows, so the request gives up first and the test
        // sees the failure.
        o.timeLimit = std::chrono::milliseconds(300);
        Service service(o);
        loadTrending(service);
        QVERIFY(settle(service));
        QVERIFY(!service.page(trendingKey));
        QCOMPARE(service.error(trendingKey),
                 std::optional<std::string>("Network unavailable — couldn't load this category."));
    }

    void theCacheIsReadBackByTheNextInstance() {
        testing::LoopbackHttpServer server;
        server.body = answerWith(3, "octo/cached");
        {
            // The inner block ends this instance before the next one is built on the same file.
            Service service(options(server));
            loadTrending(service);
            QVERIFY(settle(service));
            // Written in order off the main thread: the last file holds both pages.
            service.search("octo");
            QVERIFY(settle(service));
        }
        Service next(options(server));
        // Nothing has been loaded on this instance yet, so both pages can only come from the cache
        // file.
        QVERIFY(next.page("search|octo"));
        QVERIFY(next.page(trendingKey));
        QCOMPARE(next.page(trendingKey)->repos.front().fullName, std::string("octo/cached"));
        loadTrending(next);  // still fresh
        // The trending page and the search, both fetched by the first instance.
        QCOMPARE(server.requests(), 2);
        // Masks out the owner's bits: neither the group nor others may read the cache.
        QCOMPARE(QFile(QString::fromStdString(next.cacheFile().string())).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());

        // A damaged cache counts as empty and is left as it is.
        QFile file(QString::fromStdString(next.cacheFile().string()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON, but the one repository has nothing except an id. A single record that does
        // not decode makes the whole cache count as empty.
        file.write(R"({"a":{"repos":[{"id":1}],"refreshedAt":"2025-06-08T09:15:00Z"}})");
        file.close();
        Service damaged(options(server));
        QVERIFY(damaged.pages().empty());
    }

    void cloneAddsTheProjectOnceAndRetriesAfterAFailure() {
        testing::GitHome gitHome;
        QTemporaryDir sources;
        const QString origin = gitHome.makeRepository(sources, QStringLiteral("origin"));
        // A bare copy serves as the clone source, and the working repository it came from later
        // plays a different address.
        gitHome.sh(sources.path(), QStringLiteral("git clone -q --bare origin tool.git"));

        testing::LoopbackHttpServer server;
        Options o = options(server);
        o.home = gitHome.path().toStdString();
        o.gitEnvironment = gitHome.environment();
        // Lets a plain folder path through as the clone address, which stands in for the
        // repository's GitHub page here.
        o.acceptLocalCloneSource = true;
        Service service(o);
        TrendingRepo repo;
        repo.id = 7;
        repo.fullName = "octo/tool";
        repo.url = sources.filePath(QStringLiteral("missing.git")).toStdString();

        std::vector<std::string> added;
        const auto addProject = [&](const std::string& path) {
            added.push_back(path);
            return true;
        };
        // The state is read without a check, so clone() must have been called for this id first.
        const auto finished = [&] {
            return QTest::qWaitFor([&] { return service.cloneState(7)->kind != CloneState::Kind::cloning; }, 30000);
        };
        service.clone(repo, addProject);
        QVERIFY(finished());
        QCOMPARE(service.cloneState(7)->kind, CloneState::Kind::failed);
        QVERIFY(added.empty());

        // A failed state does not block the id: the same repository can be cloned again with the
        // corrected address.
        repo.url = sources.filePath(QStringLiteral("tool.git")).toStdString();
        service.clone(repo, addProject);
        QCOMPARE(service.cloneState(7)->kind, CloneState::Kind::cloning);
        // Ignored while the first clone is running, otherwise the project would be added twice.
        service.clone(repo, addProject);
        QVERIFY(finished());
        // The folder is named after the part behind the slash, so octo/tool goes to dev/tool under
        // the home folder.
        const std::string destination = gitHome.path().toStdString() + "/dev/tool";
        QCOMPARE(*service.cloneState(7), (CloneState{CloneState::Kind::done, destination, {}}));
        QCOMPARE(added, std::vector<std::string>{destination});
        QVERIFY(QFile::exists(QString::fromStdString(destination) + QStringLiteral("/a.txt")));
        // A finished clone is not run again, and the project is not added a second time.
        service.clone(repo, addProject);
        QCOMPARE(added.size(), std::size_t{1});

        // A new run finds the checkout of the same address and counts it as cloned;
        // another repository of the same name fails, its folder being taken.
        Service again(o);
        again.clone(repo, addProject);
        QVERIFY(QTest::qWaitFor([&] { return again.cloneState(7)->kind != CloneState::Kind::cloning; }, 30000));
        QCOMPARE(again.cloneState(7)->kind, CloneState::Kind::done);
        // someone/tool maps to the same dev/tool folder, but the checkout there came from another
        // address, so this clone has to fail.
        TrendingRepo other = repo;
        other.id = 8;
        other.fullName = "someone/tool";
        other.url = origin.toStdString();
        again.clone(other, addProject);
        QVERIFY(QTest::qWaitFor([&] { return again.cloneState(8)->kind != CloneState::Kind::cloning; }, 30000));
        QCOMPARE(again.cloneState(8)->kind, CloneState::Kind::failed);
        // One from each instance: the second reports the checkout it found as a project too, and
        // the failed clone adds nothing.
        QCOMPARE(added.size(), std::size_t{2});
    }

    void cloneRefusesAddressesOtherThanTheRecordsGitHubPage() {
        testing::LoopbackHttpServer server;
        Service service(options(server));
        TrendingRepo repo;
        repo.id = 9;
        repo.fullName = "octo/tool";
        repo.url = "https://example.com/octo/tool";
        bool called = false;
        service.clone(repo, [&](const std::string&) { return called = true; });
        // No wait is needed, because the refusal is already there when clone() returns.
        QCOMPARE(service.cloneState(9)->kind, CloneState::Kind::failed);
        QVERIFY(!called);
    }
};

ORVANE_APP_TEST(DiscoverServiceTest);
#include "discover_service_test.moc"
