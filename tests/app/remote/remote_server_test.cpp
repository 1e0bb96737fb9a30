/*
 * Runs a RemoteServer on free loopback ports and talks to it over plain TCP, as a paired phone
 * would. Phone writes raw request bytes and collects what comes back, while the fixture's make()
 * builds a server whose snapshot, command and feed callbacks read and write the fixture's own
 * fields. A test therefore changes a field, reports the change to the server and checks what the
 * phones received. The servers hold raw pointers to the settings and to the fixture, so they have
 * to be gone before cleanup() runs. The waiting is done with QTRY macros, which run the event loop
 * that delivers the phones' signals.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/remote/loopback_remote.hpp"

using namespace orvane;
using orvane::testing::freePortRun;
using orvane::testing::wiredInterfaceAt;

namespace {

// A phone's side of one connection: what it received and whether the
// server closed it.
class Phone : public QObject {
public:
    // Both handlers are connected before connectToHost(), so no early bytes or close can slip past
    // them. The constructor then blocks for up to 5 s until the connection stands.
    explicit Phone(quint16 port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost)) {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.connectToHost(host, port);
        socket.waitForConnected(5000);
    }
    // flush() hands the bytes to the system at once instead of leaving them in Qt's buffer until
    // the event loop runs. The byte by byte test depends on it to send many small writes.
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // An empty token leaves the Authorization line out altogether, which is how a test asks as a
    // stranger. The last send() adds the blank line that ends the headers.
    void get(const QString& path, const QString& token = {}) {
        QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n";
        if (!token.isEmpty()) request += "Authorization: Bearer " + token.toUtf8() + "\r\n";
        send(request + "\r\n");
    }
    // "HTTP/1.1 " is nine characters long, so the three after it are the code: "HTTP/1.1 204"
    // gives 204. It is 0 as long as no status line has come.
    [[nodiscard]] int status() const {
        return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
    }
    // Counts status lines in everything received, so a second answer on the same connection would
    // show up as 2.
    [[nodiscard]] int answers() const { return static_cast<int>(received.count("HTTP/1.1 ")); }
    // Looks only above the first blank line, so body text cannot match. The name is compared with
    // its exact case. Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off. A
    // missing header and one with an empty value both come back empty.
    [[nodiscard]] QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : received.left(received.indexOf("\r\n\r\n")).split('\n'))
            if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).trimmed();
        return {};
    }

    QTcpSocket socket;
    // Raw bytes of the whole connection, headers and body together, kept after the close.
    QByteArray received;
    // Set from the disconnected signal, so it changes only while events are being processed.
    bool closed = false;
};

}  // namespace

// Qt Test calls init() before and cleanup() after each test slot, so no token, switch or command
// carries over from one test to the next.
class RemoteServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Servers get this as a raw pointer. They are locals of the test slots and so end before
    // cleanup() resets it.
    std::unique_ptr<SettingsStore> settings_;
    // The snapshot callback reads this at the time of the call, so a test raises it first and then
    // calls snapshotDidChange().
    std::int64_t revision_ = 5;
    std::vector<RemoteCommand> commands_;

    // Builds a server but doesn't start it, so a test can look at the token or the settings first.
    // `events` is how long a long poll may stay parked. Tests that must tell a dropped phone from
    // one whose deadline passed give a longer time.
    std::unique_ptr<RemoteServer> make(int firstPort, std::chrono::milliseconds events = std::chrono::milliseconds(300)) {
        RemoteServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.firstPort = firstPort;
        // Short, so a request that never ends is closed well within the 5 s a QTRY macro waits by
        // default.
        options.requestDeadline = std::chrono::milliseconds(400);
        options.eventsTimeout = events;
        options.tokenFile = dir_->filePath(QStringLiteral("config/Orvane/remote-token")).toStdString();
        auto server = std::make_unique<RemoteServer>(options, settings_.get());
        server->snapshotProvider = [this] {
            RemoteSnapshot s;
            s.revision = revision_;
            s.generatedAt = dateFromSeconds(1709280309);
            return s;
        };
        server->commandHandler = [this](const RemoteCommand& c) { commands_.push_back(c); };
        // Only session "S1" has a feed; any other id gives nullopt.
        server->feedProvider = [](const std::string& session, bool) -> std::optional<RemoteFeed> {
            if (session != "S1") return std::nullopt;
            return RemoteFeed{"S1", 5, {}, {"$ ls"}};
        };
        return server;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<SettingsStore>(dir_->filePath(QStringLiteral("config/Orvane/settings.json")).toStdString());
        revision_ = 5;
        commands_.clear();
    }
    // The settings go first because their file lies in the directory that is removed next.
    void cleanup() {
        settings_.reset();
        dir_.reset();
    }

    // The token gates every API path; the page needs none.
    void answersTheDialectWithTheToken() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        auto server = make(base);
        server->start();
        QVERIFY(server->isRunning());
        QCOMPARE(server->port(), base);
        QCOMPARE(settings_->boolValue(QStringLiteral("remote.enabled")), std::optional(true));
        const QString token = QString::fromStdString(server->token());
        QCOMPARE(token.size(), 43);
        // For port 40000 the link ends in ":40000/#t=" and the token. A browser keeps the part
        // after '#' to itself, so opening the link does not put the token in the request.
        QVERIFY(server->pairingURL()->endsWith(QStringLiteral(":%1/#t=%2").arg(base).arg(token)));
        // Stored for this user alone.
        struct stat info {};
        QCOMPARE(::stat(dir_->filePath(QStringLiteral("config/Orvane/remote-token")).toLocal8Bit().constData(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group and others.
        QCOMPARE(info.st_mode & 0777, 0600u);

        const quint16 port = static_cast<quint16>(base);
        // One after the other: a host may hold four unfinished connections.
        auto ask = [port](const std::function<void(Phone&)>& request) {
            // A Phone is a QObject and can't be copied or moved, so it is handed back by pointer.
            // The request has been sent by then, but its answer has not been waited for.
            auto phone = std::make_unique<Phone>(port);
            request(*phone);
            return phone;
        };
        auto anonymousPhone = ask([](Phone& p) { p.get(QStringLiteral("/api/snapshot")); });
        auto pairedPhone = ask([&](Phone& p) { p.get(QStringLiteral("/api/snapshot"), token); });
        auto pagePhone = ask([](Phone& p) { p.get(QStringLiteral("/")); });
        auto commandPhone = ask([&](Phone& p) {
            // Content-Length has to match the body, which is exactly 36 bytes here. Change the two
            // together, or the server sees a body that is cut short or unfinished.
            p.send("POST /api/command HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8() +
                   "\r\nContent-Length: 36\r\n\r\n{\"action\":\"interrupt\",\"session\":\"S\"}");
        });
        Phone& anonymous = *anonymousPhone;
        Phone& paired = *pairedPhone;
        Phone& page = *pagePhone;
        Phone& command = *commandPhone;
        // The server closes a connection once it has answered, so a closed phone holds its whole
        // answer and can be checked.
        for (Phone* p : {&anonymous, &paired, &page, &command}) QTRY_VERIFY(p->closed);
        Phone feed(port);
        feed.get(QStringLiteral("/api/feed?session=S1&raw=1"), token);
        QTRY_VERIFY(feed.closed);
        QCOMPARE(anonymous.status(), 401);
        QCOMPARE(anonymous.header("WWW-Authenticate"), QByteArray("Bearer realm=\"Orvane\""));
        QCOMPARE(paired.status(), 200);
        QCOMPARE(paired.header("X-Orvane-Revision"), QByteArray("5"));
        QCOMPARE(page.status(), 200);
        QVERIFY(page.received.contains("<title>Orvane</title>"));
        QCOMPARE(command.status(), 200);
        QVERIFY(command.received.endsWith("{\"ok\":true}"));
        // Exactly one command reached the handler, so the GET requests triggered none.
        QCOMPARE(commands_.size(), 1u);
        QVERIFY(feed.received.contains("\"screen\":[\"$ ls\"]"));
        QCOMPARE(server->connectedClients(), 0);
    }

    // Long polls wait for a newer revision; one change answers every phone
    // behind it, once; the deadline answers 204; a thirteenth is refused.
    void longPollsAndTheirLimits() {
        const int base = freePortRun();
        // Three seconds leave time to park all twelve phones before the first one's deadline
        // answers it with 204.
        auto server = make(base, std::chrono::milliseconds(3000));
        server->start();
        const QString token = QString::fromStdString(server->token());
        const quint16 port = static_cast<quint16>(base);

        // The server is at revision 5, so 9 is a number it has not reached. Such a phone gets the
        // snapshot at once; if it were parked, the deadline would give 204 instead of 200.
        Phone ahead(port);
        ahead.get(QStringLiteral("/api/events?since=9"), token);
        QTRY_VERIFY(ahead.closed);
        QCOMPARE(ahead.status(), 200);

        // One host holds at most four connections that have sent no whole
        // request yet, so the phones ask one after the other.
        std::vector<std::unique_ptr<Phone>> phones;
        for (int i = 0; i < 11; ++i) {
            phones.push_back(std::make_unique<Phone>(port));
            phones.back()->get(QStringLiteral("/api/events?since=5"), token);
            QTRY_COMPARE(server->connectedClients(), i + 1);
        }
        // The twelfth phone fills the last place.
        phones.push_back(std::make_unique<Phone>(port));
        phones.back()->get(QStringLiteral("/api/events?since=5"), token);
        QTRY_COMPARE(server->connectedClients(), 12);
        Phone thirteenth(port);
        QTRY_VERIFY(thirteenth.closed);
        // The refusal is a bare close, with no HTTP status to read.
        QVERIFY(thirteenth.received.isEmpty());

        // The order matters: the report makes the server compare against the snapshot's revision,
        // so the new number must be in place before it.
        revision_ = 6;
        server->snapshotDidChange();
        // All phones are waited for before any is checked, so a second answer to one of them would
        // already be counted.
        for (auto& p : phones) QTRY_VERIFY(p->closed);
        for (auto& p : phones) {
            QCOMPARE(p->status(), 200);
            QCOMPARE(p->answers(), 1);
            QCOMPARE(p->header("X-Orvane-Revision"), QByteArray("6"));
        }

        // A phone at the current revision stays parked through a report
        // without change, until its deadline.
        Phone current(port);
        current.get(QStringLiteral("/api/events?since=6"), token);
        QTRY_COMPARE(server->connectedClients(), 1);
        server->snapshotDidChange();
        // Its one answer is the deadline's 204, not the report's 200.
        QTRY_VERIFY_WITH_TIMEOUT(current.closed, 6000);
        QCOMPARE(current.answers(), 1);
        QCOMPARE(current.status(), 204);
        QCOMPARE(current.header("Content-Length"), QByteArray("0"));
        QCOMPARE(current.header("X-Orvane-Revision"), QByteArray("6"));
    }

    // Bytes as they come: a request sent byte by byte is answered, one that
    // never ends is closed without a byte, a second request on the
    // connection gets no answer, and too many bytes get 413.
    void requestsAsTheyCome() {
        const int base = freePortRun();
        auto server = make(base);
        server->start();
        const QByteArray token = QByteArray::fromStdString(server->token());
        const quint16 port = static_cast<quint16>(base);

        Phone slow(port);
        const QByteArray request = "GET /api/snapshot HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
        for (char c : request) {
            // With a 43 character token the request is 97 bytes, so pauses of about 1 ms add up to
            // roughly 0.1 s, well under the 400 ms request deadline. A much longer request or
            // pause would run into it.
            slow.send(QByteArray(1, c));
            QTest::qWait(1);
        }
        QTRY_VERIFY(slow.closed);
        QCOMPARE(slow.status(), 200);

        Phone unfinished(port);
        // This ends the request line but not the headers. The blank line never comes, so the 400
        // ms deadline closes the connection.
        unfinished.send("GET /api/snapshot HTTP/1.1\r\n");
        QTRY_VERIFY(unfinished.closed);
        QVERIFY(unfinished.received.isEmpty());

        Phone twice(port);
        // Both requests go out in one write, so the second can already be there when the first is
        // answered.
        twice.send("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\nGET / HTTP/1.1\r\n\r\n");
        QTRY_VERIFY(twice.closed);
        QCOMPARE(twice.answers(), 1);

        Phone flood(port);
        // The body stops 5,000 bytes short of the promised 90,000, so the 413 has to come while
        // the request is still incomplete.
        flood.send("POST /api/command HTTP/1.1\r\nContent-Length: 90000\r\n\r\n" + QByteArray(85'000, 'x'));
        QTRY_VERIFY(flood.closed);
        QCOMPARE(flood.status(), 413);
    }

    // Taken ports: the next free one, up to five; then the error.
    void findsAFreePortOrSaysWhy() {
        const int base = freePortRun();
        std::vector<std::unique_ptr<QTcpServer>> others;
        // Takes the first four ports of the run and leaves only base + 4 for the server.
        for (int p = base; p < base + 4; ++p) {
            others.push_back(std::make_unique<QTcpServer>());
            QVERIFY(others.back()->listen(QHostAddress::LocalHost, static_cast<quint16>(p)));
        }
        auto server = make(base);
        server->start();
        QVERIFY(server->isRunning());
        QCOMPARE(server->port(), base + 4);
        QVERIFY(server->pairingURL()->contains(QStringLiteral(":%1/#t=").arg(base + 4)));
        // Stopping releases base + 4; without it the listen() below would fail.
        server->stop();

        others.push_back(std::make_unique<QTcpServer>());
        QVERIFY(others.back()->listen(QHostAddress::LocalHost, static_cast<quint16>(base + 4)));
        auto blocked = make(base);
        blocked->start();
        QVERIFY(!blocked->isRunning());
        // The message names the first and last port tried, for example 40000 and 40004.
        QCOMPARE(blocked->lastError(), std::optional(QStringLiteral("No free port between %1 and %2").arg(base).arg(base + 4)));
    }

    // Stop and a new token drop every phone unanswered; the old token is
    // refused after; the token of an older build moves to its file once.
    void stopRegenerateAndTheStoredToken() {
        // Has to be stored before make(), because the new server is expected to hold this token
        // without being started.
        settings_->setValue(QStringLiteral("remote.token"), QStringLiteral("legacy-token"));
        const int base = freePortRun();
        // Ten seconds is longer than a QTRY macro waits, so a phone that closes in time was
        // dropped and did not reach its deadline.
        auto server = make(base, std::chrono::milliseconds(10'000));
        QCOMPARE(server->token(), std::string("legacy-token"));
        QVERIFY(!settings_->contains(QStringLiteral("remote.token")));
        server->start();
        const quint16 port = static_cast<quint16>(base);

        Phone waiting(port);
        waiting.get(QStringLiteral("/api/events?since=5"), QStringLiteral("legacy-token"));
        QTRY_COMPARE(server->connectedClients(), 1);
        server->regenerateToken();
        QTRY_VERIFY(waiting.closed);
        QVERIFY(waiting.received.isEmpty());
        QVERIFY(server->token() != "legacy-token");
        // The server keeps running through the change of token, so the old one gets a proper 401
        // and not a refused connection.
        Phone old(port);
        old.get(QStringLiteral("/api/snapshot"), QStringLiteral("legacy-token"));
        QTRY_VERIFY(old.closed);
        QCOMPARE(old.status(), 401);

        Phone parked(port);
        parked.get(QStringLiteral("/api/events?since=5"), QString::fromStdString(server->token()));
        QTRY_COMPARE(server->connectedClients(), 1);
        server->stop();
        QTRY_VERIFY(parked.closed);
        QVERIFY(parked.received.isEmpty());
        QVERIFY(!server->isRunning());
        QVERIFY(!server->pairingURL());
        // The port is still reported after stop(), while the link is gone.
        QCOMPARE(server->port(), base);
        // stop() also stores the switch as off, which a later startIfEnabled() goes by.
        QCOMPARE(settings_->boolValue(QStringLiteral("remote.enabled")), std::optional(false));

        // A new instance reads the stored token back.
        auto again = make(base);
        QCOMPARE(again->token(), server->token());
    }

    // At launch the stored switch decides; absent counts as off.
    void startsAtLaunchWhenLeftOn() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        const QString key = QStringLiteral("remote.enabled");
        // Each round sets the switch itself, so it doesn't matter what the server of the round
        // before stored. That server ends with its round and frees the port.
        for (const std::optional<bool> stored : {std::optional<bool>(), std::optional(false), std::optional(true)}) {
            if (stored) {
                settings_->setValue(key, *stored);
            } else {
                settings_->remove(key);
            }
            auto server = make(base);
            server->startIfEnabled();
            // An empty optional is not equal to one holding true, so absent and false both expect
            // a server that is off.
            QCOMPARE(server->isRunning(), stored == std::optional(true));
        }
    }

    // A network change that moves the chosen address moves the listener and
    // the link with it, dropping the phones of the old one; one that keeps
    // the address keeps listener and phones.
    void followsTheNetwork() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        // The interface callback keeps a reference to this string, so it must outlive the server
        // and is declared before it.
        std::string address = "127.0.0.1";
        // Built by hand because make() sets a fixed address, while here the address has to come
        // from the interface list.
        RemoteServer::Options options;
        options.firstPort = base;
        options.eventsTimeout = std::chrono::milliseconds(10'000);
        options.tokenFile = dir_->filePath(QStringLiteral("config/Orvane/remote-token")).toStdString();
        options.interfaces = wiredInterfaceAt(address);
        RemoteServer server(options, settings_.get());
        server.snapshotProvider = [] {
            RemoteSnapshot s;
            s.revision = 5;
            return s;
        };
        server.start();
        QVERIFY(server.isRunning());
        const QString token = QString::fromStdString(server.token());
        QCOMPARE(*server.pairingURL(), QStringLiteral("http://127.0.0.1:%1/#t=%2").arg(base).arg(token));
        Phone parked(static_cast<quint16>(base));
        parked.get(QStringLiteral("/api/events?since=5"), token);
        QTRY_COMPARE(server.connectedClients(), 1);

        server.networkChanged();
        // A fixed wait, since a QTRY check would pass at once, before a wrongly dropped phone
        // could be noticed.
        QTest::qWait(50);
        QCOMPARE(server.connectedClients(), 1);
        QVERIFY(!parked.closed);

        // The string changes first; networkChanged() then makes the server read the interface
        // again.
        address = "127.0.0.2";
        server.networkChanged();
        QTRY_VERIFY(parked.closed);
        QVERIFY(parked.received.isEmpty());
        QVERIFY(server.isRunning());
        QCOMPARE(*server.pairingURL(), QStringLiteral("http://127.0.0.2:%1/#t=%2").arg(base).arg(token));
        Phone moved(static_cast<quint16>(base), QHostAddress(QStringLiteral("127.0.0.2")));
        moved.get(QStringLiteral("/api/snapshot"), token);
        QTRY_VERIFY(moved.closed);
        QCOMPARE(moved.status(), 200);
        // A plain socket, because here the connection must fail: nothing may listen on the old
        // address any more.
        QTcpSocket old;
        old.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(base));
        QVERIFY(!old.waitForConnected(2000));
    }
};

ORVANE_APP_TEST(RemoteServerTest);
#include "remote_server_test.moc"
