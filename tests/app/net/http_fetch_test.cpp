#include "app/net/http_fetch.hpp"

#include <QNetworkAccessManager>
#include <QTest>

#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using orvane::HttpFetch::Result;
using Outcome = orvane::HttpFetch::Result::Outcome;

class HttpFetchTest : public QObject {
    Q_OBJECT

    static std::optional<Result> fetch(const QUrl& url, orvane::HttpFetch::Limits limits = {}) {
        QNetworkAccessManager network;
        QObject context;
        std::optional<Result> got;
        orvane::HttpFetch::get(network, url, &context, [&](Result r) { got = std::move(r); }, limits);
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 10000)) return std::nullopt;
        return got;
    }

private slots:
    void answersWithStatusAndBody() {
        orvane::testing::LoopbackHttpServer server;
        server.status = 500;
        server.body = "oops";
        const auto got = fetch(server.base().resolved(QUrl(QStringLiteral("/api.json"))));
        QVERIFY(got);
        QCOMPARE(got->outcome, Outcome::answered);
        QCOMPARE(got->status, std::optional<int>(500));
        QCOMPARE(got->body, QByteArray("oops"));
        QCOMPARE(server.paths, QStringList{QStringLiteral("/api.json")});
    }

    void redirectIsNotFollowed() {
        orvane::testing::LoopbackHttpServer server;
        server.status = 302;
        server.extraHeaders = "Location: " + server.base().toEncoded() + "/elsewhere\r\n";
        const auto got = fetch(server.base().resolved(QUrl(QStringLiteral("/api.json"))));
        QVERIFY(got);
        // The answer handed back is the redirect itself: nothing followed it.
        QCOMPARE(got->status, std::optional<int>(302));
        QCoreApplication::processEvents();
        QCOMPARE(server.requests(), 1);
    }

    void bodyOverTheCapIsDropped() {
        orvane::testing::LoopbackHttpServer server;
        server.body = QByteArray(5000, 'x');
        const auto got = fetch(server.base(), {std::chrono::milliseconds(10000), 4096});
        QVERIFY(got);
        QCOMPARE(got->outcome, Outcome::tooLarge);
        QVERIFY(got->body.isEmpty());
        const auto fits = fetch(server.base(), {std::chrono::milliseconds(10000), 5000});
        QVERIFY(fits);
        QCOMPARE(fits->outcome, Outcome::answered);
    }

    void silentServerTimesOut() {
        orvane::testing::LoopbackHttpServer server;
        server.silent = true;
        const auto got = fetch(server.base(), {std::chrono::milliseconds(200), 1024});
        QVERIFY(got);
        QCOMPARE(got->outcome, Outcome::timedOut);
    }

    // Only HTTPS goes out; plain HTTP only to a loopback address.
    void refusesPlainHttpBeyondLoopback() {
        for (const char* url : {"http://example.com/api.json", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
            const auto got = fetch(QUrl(QString::fromLatin1(url)));
            QVERIFY(got);
            QCOMPARE(got->outcome, Outcome::refused);
        }
    }

    void nothingWhenTheContextIsGone() {
        orvane::testing::LoopbackHttpServer server;
        QNetworkAccessManager network;
        bool called = false;
        int finished = 0;
        QObject::connect(&network, &QNetworkAccessManager::finished, &network, [&] { ++finished; });
        {
            QObject context;
            orvane::HttpFetch::get(network, server.base(), &context, [&](Result) { called = true; });
        }
        // The reply has ended and gone to nobody.
        QTRY_COMPARE(server.requests(), 1);
        QTRY_COMPARE(finished, 1);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

ORVANE_APP_TEST(HttpFetchTest);
#include "http_fetch_test.moc"
