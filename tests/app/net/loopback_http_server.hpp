// A tiny HTTP/1.1 server on 127.0.0.1 (any free port) for tests: it answers
// every request with the configured status and body, closes the connection,
// and counts what it was asked.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace orvane::testing {

class LoopbackHttpServer {
public:
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;  // each line ending in "\r\n"
    bool silent = false;      // read requests, never answer
    QStringList paths;        // the request target of each request
    QList<QByteArray> heads;  // each request's line and headers, as sent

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
        socket->setProperty("seen", true);
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        paths << QString::fromLatin1(requestLine.value(1));
        heads << buffer.left(buffer.indexOf("\r\n\r\n"));
        if (silent) return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
        if (status != 304) answer += body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

}  // namespace orvane::testing
