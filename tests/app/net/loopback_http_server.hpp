// A tiny HTTP/1.1 server on 127.0.0.1 (any free port) for tests: it answers
// every request with the configured status and body (or those of the route
// of the request's path, when one is set), closes the connection, and counts
// what it was asked: each request's method, target, head and body (not the
// checks of a running program's dev-server monitor).
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>

namespace orvane::testing {

class LoopbackHttpServer {
public:
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;  // each line ending in "\r\n"
    bool silent = false;      // read requests, never answer
    QStringList paths;        // the request target of each request
    QList<QByteArray> heads;  // each request's line and headers, as sent
    QList<QByteArray> methods;  // each request's method ("GET", "POST", ...)
    QList<QByteArray> bodies;   // each request's body (by its Content-Length)

    // An answer for one path (the request target up to its "?").
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;
    };
    std::map<QString, Route> routes;
    void route(const QString& path, int routeStatus, QByteArray routeBody, QByteArray routeHeaders = {}) {
        routes[path] = Route{routeStatus, std::move(routeBody), std::move(routeHeaders)};
    }

    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
            }
        });
    }
    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
    [[nodiscard]] int requests() const { return static_cast<int>(paths.size()); }

private:
    void onRead(QTcpSocket* socket) {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        if (!buffer.contains("\r\n\r\n") || socket->property("seen").toBool()) return;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() - headEnd - 4 < length) return;  // the body is still coming
        socket->setProperty("seen", true);
        // The dev-server monitor of a program another test started is not
        // this test's client: answered, never counted.
        if (head.contains("\r\nUser-Agent: Orvane-server-probe")) {
            socket->write("HTTP/1.1 404 Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString target = QString::fromLatin1(requestLine.value(1));
        paths << target;
        heads << head;
        methods << requestLine.value(0);
        bodies << buffer.mid(headEnd + 4, length);
        if (silent) return;
        Route answerWith{status, body, extraHeaders};
        if (const auto found = routes.find(target.section(QLatin1Char('?'), 0, 0)); found != routes.end()) {
            answerWith = found->second;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(answerWith.status) + " Test\r\nContent-Length: " +
                            QByteArray::number(answerWith.body.size()) + "\r\nConnection: close\r\n" +
                            answerWith.extraHeaders + "\r\n";
        if (answerWith.status != 304 && requestLine.value(0) != "HEAD") answer += answerWith.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

}  // namespace orvane::testing
