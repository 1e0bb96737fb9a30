/*
 * Checks HttpFetch against servers on the loopback address: what an answer carries, how the size
 * and time limits end a fetch, which URLs are refused and what happens when the receiver is gone.
 * Results arrive through a callback, so a test has to run the event loop until one is stored. The
 * simple cases share fetch() for that, while the others keep the network manager and context in
 * their own hands. A threaded server is used where data must keep flowing although the main thread
 * is blocked.
 */
#include "app/net/http_fetch.hpp"

#include <QNetworkAccessManager>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using orvane::HttpFetch::Result;
using Outcome = orvane::HttpFetch::Result::Outcome;

namespace {

// Serves one chunked answer of up to `limit` bytes from a thread of its own,
// as fast as the connection takes them, whatever this thread does.
class StreamingServer {
public:
    // Binds to port 0, so the system picks a free port, and getsockname() reads back which one. If
    // a step fails, port_ stays 0.
    explicit StreamingServer(std::int64_t limit) : limit_(limit) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // Started last, when the listener and the port are already set, because serve() uses the
        // listener at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~StreamingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        // Shutting the listener down first wakes a thread still waiting in accept4(), which would
        // otherwise block this join. The descriptor is closed only afterwards, so its number
        // cannot be reused while the thread still holds it.
        thread_.join();
        ::close(listener_);
    }
    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(port_)); }
    // Counts bytes handed to the kernel, chunk framing included and the response head left out. It
    // can run ahead of what the client has read by whatever the socket buffers hold.
    [[nodiscard]] std::int64_t sent() const { return sent_.load(); }

private:
    void serve() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        // The chunk size line is hexadecimal: 100000 there is 0x100000, or 1,048,576 bytes of
        // data.
        const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
        // The limit is checked before each send, so the total may pass it by less than one chunk.
        // No closing zero-length chunk follows; the client is expected to hang up first.
        while (sent_.load() < limit_) {
            const ssize_t written = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            // With MSG_NOSIGNAL a closed connection makes send() return an error instead of
            // raising SIGPIPE, which would end the test process. This is the normal way out once
            // the client drops the transfer.
            if (written <= 0) break;
            sent_ += written;
        }
        ::close(client);
    }

    std::int64_t limit_;
    int listener_ = -1;
    int port_ = 0;
    // Written by the server thread and read by the test thread, hence atomic.
    std::atomic<std::int64_t> sent_ = 0;
    std::thread thread_;
};

// The second field of statm is the resident size in pages, so it is multiplied by the page size.
// If the file cannot be read, the result is 0.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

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
        // An error status is still an answer; the outcome tells only how the transfer ended.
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
        // One more turn of the loop gives a second request the chance to show up before the count
        // is checked.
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
        // The cap is inclusive: 5000 bytes pass a cap of 5000, while the same body was too large
        // for 4096.
        const auto fits = fetch(server.base(), {std::chrono::milliseconds(10000), 5000});
        QVERIFY(fits);
        QCOMPARE(fits->outcome, Outcome::answered);
    }

    // A server streaming far past the cap while this thread is held busy:
    // the fetch reads no more than the cap and a buffer in the meantime.
    void theCapHoldsWhileTheMainThreadIsBusy() {
        constexpr std::int64_t cap = orvane::HttpFetch::defaultBodyCap;
        // 16 << 20 is 16,777,216 bytes, room for what the socket and network buffers take in
        // beyond the cap.
        constexpr std::int64_t allowance = 16 << 20;
        // 1 << 30 bytes is 1 GiB, far above the cap plus the allowance, so a small count below
        // means the client stopped reading, not that the server ran out.
        StreamingServer server(std::int64_t{1} << 30);
        QNetworkAccessManager network;
        QObject context;
        std::optional<Result> got;
        orvane::HttpFetch::get(network, server.url(), &context, [&](Result r) { got = std::move(r); });
        // The request leaves once the loop runs; then the loop is held.
        QTRY_VERIFY_WITH_TIMEOUT(server.sent() > 0, 10000);
        const std::int64_t residentBefore = residentBytes();
        // A plain sleep is needed here: QTest::qWait() would run the event loop and let the fetch
        // handle its data.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::int64_t sentWhileBusy = server.sent();
        const std::int64_t grown = residentBytes() - residentBefore;
        QVERIFY2(sentWhileBusy < cap + allowance, qPrintable(QString::number(sentWhileBusy)));
        QVERIFY2(grown < cap + allowance, qPrintable(QString::number(grown)));
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 20000);
        QCOMPARE(got->outcome, Outcome::tooLarge);
        // Checked again after the result, because the loop has run since and could have drained
        // more from the server.
        QVERIFY(server.sent() < cap + allowance);
    }

    void silentServerTimesOut() {
        orvane::testing::LoopbackHttpServer server;
        server.silent = true;
        // The 200 ms limit lies well below the 10 seconds fetch() waits, so the result must come
        // from the fetch's own timeout.
        const auto got = fetch(server.base(), {std::chrono::milliseconds(200), 1024});
        QVERIFY(got);
        QCOMPARE(got->outcome, Outcome::timedOut);
    }

    // Only HTTPS goes out; plain HTTP only to a loopback address.
    void refusesPlainHttpBeyondLoopback() {
        // The three fail for different reasons: plain HTTP to an outside host, a scheme that is
        // not HTTP although the host is loopback, and a local file. A refusal still reaches the
        // callback.
        for (const char* url : {"http://example.com/api.json", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
            const auto got = fetch(QUrl(QString::fromLatin1(url)));
            QVERIFY(got);
            QCOMPARE(got->outcome, Outcome::refused);
        }
    }

    // A POST carries its body and headers; a HEAD brings the status alone.
    // Both keep the limits of a GET.
    void postAndHeadUnderTheSameLimits() {
        orvane::testing::LoopbackHttpServer server;
        server.status = 201;
        server.body = "ok";
        QNetworkAccessManager network;
        QObject context;
        std::optional<Result> posted;
        orvane::HttpFetch::post(network, server.base().resolved(QUrl(QStringLiteral("/api/ping"))),
                                {{"Content-Type", "application/json"}}, R"({"a":1})", &context,
                                [&](Result r) { posted = std::move(r); });
        QTRY_VERIFY_WITH_TIMEOUT(posted.has_value(), 10000);
        QCOMPARE(posted->status, std::optional<int>(201));
        QCOMPARE(posted->body, QByteArray("ok"));
        QCOMPARE(server.methods, QList<QByteArray>{"POST"});
        QCOMPARE(server.bodies, QList<QByteArray>{R"({"a":1})"});
        // Header names are case-insensitive, so the recorded head is lowercased before the search.
        QVERIFY(server.heads.value(0).toLower().contains("content-type: application/json"));

        server.status = 404;
        std::optional<Result> probed;
        orvane::HttpFetch::head(network, server.base(), {}, &context, [&](Result r) { probed = std::move(r); });
        QTRY_VERIFY_WITH_TIMEOUT(probed.has_value(), 10000);
        QCOMPARE(probed->status, std::optional<int>(404));
        // The server's body is still "ok" from the POST, yet nothing of it may appear in the
        // result.
        QVERIFY(probed->body.isEmpty());
        QCOMPARE(server.methods.value(1), QByteArray("HEAD"));

        // From here the server accepts but never answers, which leaves the 200 ms limit to end the
        // next POST.
        server.silent = true;
        std::optional<Result> late;
        orvane::HttpFetch::post(network, server.base(), {}, "x", &context, [&](Result r) { late = std::move(r); },
                                {std::chrono::milliseconds(200), 1024});
        QTRY_VERIFY_WITH_TIMEOUT(late.has_value(), 10000);
        QCOMPARE(late->outcome, Outcome::timedOut);

        std::optional<Result> refused;
        orvane::HttpFetch::post(network, QUrl(QStringLiteral("http://example.com/api/ping")), {}, "x", &context,
                                [&](Result r) { refused = std::move(r); });
        QTRY_VERIFY_WITH_TIMEOUT(refused.has_value(), 10000);
        QCOMPARE(refused->outcome, Outcome::refused);
    }

    void nothingWhenTheContextIsGone() {
        orvane::testing::LoopbackHttpServer server;
        QNetworkAccessManager network;
        bool called = false;
        int finished = 0;
        // The manager itself is the receiver, so this counter keeps working after the context
        // below has been destroyed.
        QObject::connect(&network, &QNetworkAccessManager::finished, &network, [&] { ++finished; });
        {
            QObject context;
            // get() returns before the event loop has run, so the context dies at the closing
            // brace with the request still under way.
            orvane::HttpFetch::get(network, server.base(), &context, [&](Result) { called = true; });
        }
        // The reply has ended and gone to nobody.
        QTRY_COMPARE(server.requests(), 1);
        // Waiting for the reply to finish gives the check below its meaning: before that point the
        // callback would be absent in any case.
        QTRY_COMPARE(finished, 1);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

ORVANE_APP_TEST(HttpFetchTest);
#include "http_fetch_test.moc"
