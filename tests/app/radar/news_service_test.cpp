/*
 * Runs the news service against a local HTTP server and checks what it requests, keeps and
 * reports. Each test sets canned answers by path, calls refresh, lets the event loop run until
 * loading ends, then compares the recorded request paths and the lists held by the service. Time
 * comes from a clock the tests move by hand, so the one-day staleness limit needs no waiting. The
 * tests share one temporary folder, so the usual cache file has to be removed before each of them.
 */
#include "app/radar/news_service.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/l10n/l10n.hpp"
#include "core/radar/radar_date.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;
using namespace orvane::NewsService;

namespace {

// The date goes in as given, so tests can pass both the +00:00 and the Z form.
QByteArray feed(const QByteArray& id, const QByteArray& published) {
    return "<feed><entry><yt:videoId>" + id + "</yt:videoId><title>Video " + id + "</title><published>" + published +
           "</published></entry></feed>";
}

// `count` AI stories with ids from `first`.
QByteArray hits(int first, int count) {
    // Ids and points rise together: hits(50, 7) gives ids 50 to 56 with 10 to 16 points, so the
    // last story has the most. The fixed time is two hours before the tests' starting clock,
    // inside the one-day window.
    QByteArray out = "{\"hits\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ",";
        out += "{\"objectID\":\"" + QByteArray::number(first + i) + "\",\"title\":\"LLM story " +
               QByteArray::number(first + i) + "\",\"points\":" + QByteArray::number(10 + i) +
               ",\"created_at_i\":1749376800}";
    }
    return out + "]}";
}

}  // namespace

class NewsServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Date clock_{};

    Options options(const testing::LoopbackHttpServer& server) {
        Options o;
        o.videoBase = server.base();
        o.storySearchBase = server.base();
        o.cacheFile = dir_.filePath(QStringLiteral("news-cache.json")).toStdString();
        // Reads clock_ on each call, so moving it also moves the time for a service that already
        // exists.
        o.clock = [this] { return clock_; };
        o.timeLimit = std::chrono::milliseconds(2000);
        return o;
    }
    // qWaitFor runs the event loop that the requests need, and gives false if loading has not
    // ended after 15 seconds, well above the request time limits set here.
    static bool settle(const Service& service) {
        return QTest::qWaitFor([&] { return !service.loading(); }, 15000);
    }
    // The prefix may reach into the query, which lets a test count the requests for a single
    // channel.
    static int countPath(const testing::LoopbackHttpServer& server, const QString& prefix) {
        int n = 0;
        for (const QString& p : server.paths) n += p.startsWith(prefix) ? 1 : 0;
        return n;
    }

private slots:
    void init() {
        // A cache left by an earlier test would fill the next service before it requested
        // anything.
        QFile::remove(dir_.filePath(QStringLiteral("news-cache.json")));
        clock_ = *Radar::parseDate("2025-06-08T12:00:00Z");
        // The failure test compares the English error text.
        L10n::setLanguage(AppLanguage::en);
    }

    void aRefreshSendsTwelveRequestsAndTheWiderWindowWhenShort() {
        testing::LoopbackHttpServer server;
        server.route(QStringLiteral("/feeds/videos.xml"), 200, feed("vid1", "2025-06-07T17:05:09+00:00"));
        server.route(QStringLiteral("/api/v1/search"), 200, hits(100, 10));
        Service service(options(server));
        service.refresh();
        // A call during a running refresh adds no requests: the count stays at 6 feeds plus 6
        // searches.
        service.refresh();
        QVERIFY(service.loading());
        QVERIFY(settle(service));
        QCOMPARE(server.requests(), 12);
        QCOMPARE(countPath(server, QStringLiteral("/feeds/videos.xml?channel_id=UCLKPca3kwwd-B59HNr-_lvA")), 1);
        // The cutoff is the clock less one day: 1749384000 - 86400 = 1749297600.
        QVERIFY(server.paths.contains(
            QStringLiteral("/api/v1/search?query=Claude&tags=story&numericFilters=created_at_i%3E1749297600&hitsPerPage=30")));
        // Six feeds of one video each, under six channel names.
        QCOMPARE(service.videos().size(), std::size_t{6});
        // All six searches answer with the same ten ids, and each story is held once.
        QCOMPARE(service.stories().size(), std::size_t{10});
        QCOMPARE(service.refreshedAt(), std::optional(clock_));
        QVERIFY(!service.error());

        // Fewer than 5 stories in the day: six more searches over 72 hours,
        // whose longer list wins.
        testing::LoopbackHttpServer shortServer;
        shortServer.route(QStringLiteral("/api/v1/search"), 200, hits(1, 4));
        shortServer.status = 404;
        Options shortOptions = options(shortServer);
        // With a cache file of its own, the second service starts without the lists saved by the
        // first.
        shortOptions.cacheFile = dir_.filePath(QStringLiteral("second-news-cache.json")).toStdString();
        Service second(shortOptions);
        second.refresh();
        QVERIFY(QTest::qWaitFor([&] { return shortServer.requests() >= 12; }, 10000));
        // Swapped only once the first 12 requests are in, so the wider round can bring six stories
        // against the earlier four.
        shortServer.route(QStringLiteral("/api/v1/search"), 200, hits(1, 6));
        QVERIFY(settle(second));
        QCOMPARE(shortServer.requests(), 18);
        QCOMPARE(countPath(shortServer, QStringLiteral("/api/v1/search")), 12);
        // 72 hours back: 1749384000 - 259200 = 1749124800.
        QVERIFY(shortServer.paths.last().contains(QStringLiteral("created_at_i%3E1749124800")));
        QCOMPARE(second.stories().size(), std::size_t{6});
        // Failed feeds keep the old videos, here none.
        QVERIFY(second.videos().empty());
    }

    void failuresKeepWhatIsHeldAndLoadingAlwaysEnds() {
        testing::LoopbackHttpServer server;
        server.status = 500;
        {
            Service service(options(server));
            service.refresh();
            QVERIFY(settle(service));
            // No stories at all also counts as fewer than 5, so the wider searches go out too: 6 +
            // 6 + 6.
            QCOMPARE(server.requests(), 18);
            QCOMPARE(service.error(), std::optional<std::string>("Network unavailable — couldn't load this category."));
            QVERIFY(!service.refreshedAt());
            // A refresh that brought nothing leaves no cache file, so the next service here starts
            // empty.
            QVERIFY(!QFile::exists(QString::fromStdString(service.cacheFile().string())));
        }
        // A good refresh, then feeds failing while searches work: the old videos stay.
        server.route(QStringLiteral("/feeds/videos.xml"), 200, feed("old1", "2025-06-07T17:05:09Z"));
        server.route(QStringLiteral("/api/v1/search"), 200, hits(1, 6));
        Service service(options(server));
        service.refresh();
        QVERIFY(settle(service));
        const auto oldVideos = service.videos();
        QVERIFY(!oldVideos.empty());
        server.route(QStringLiteral("/feeds/videos.xml"), 503, {});
        server.route(QStringLiteral("/api/v1/search"), 200, hits(50, 7));
        // At exactly 86400 seconds the lists are already stale; the end of this test checks one
        // second less.
        clock_ += std::chrono::duration<double>(86400);
        service.refreshIfStale();
        QVERIFY(service.loading());
        QVERIFY(settle(service));
        QCOMPARE(service.videos(), oldVideos);
        // Story 56 has the most points, 10 + 6 = 16, and the new list has replaced ids 1 to 6.
        QCOMPARE(service.stories().front().id, std::string("56"));
        // Working searches are enough to move the refresh time, even though the feeds failed.
        QCOMPARE(service.refreshedAt(), std::optional(clock_));

        // Everything failing while lists are held: no error, nothing changes.
        server.route(QStringLiteral("/api/v1/search"), 503, {});
        const auto stories = service.stories();
        service.refresh();
        QVERIFY(settle(service));
        QVERIFY(!service.error());
        QCOMPARE(service.stories(), stories);

        // The cache is read back by the next instance, fresh for a day.
        Service next(options(server));
        QCOMPARE(next.videos(), oldVideos);
        QCOMPARE(next.stories(), stories);
        const int before = server.requests();
        clock_ += std::chrono::duration<double>(86399);
        next.refreshIfStale();
        QVERIFY(!next.loading());
        QCOMPARE(server.requests(), before);
    }

    void aSilentServerStillEndsTheRefresh() {
        testing::LoopbackHttpServer server;
        server.silent = true;
        Options o = options(server);
        // The server accepts requests but gives no answer, so only this limit can end the refresh.
        // With nothing held, the result is an error.
        o.timeLimit = std::chrono::milliseconds(300);
        Service service(o);
        service.refresh();
        QVERIFY(settle(service));
        QVERIFY(service.error());
    }
};

ORVANE_APP_TEST(NewsServiceTest);
#include "news_service_test.moc"
