/*
 * Runs one bounded HTTP request and turns its ending into a single Result. The public get, head
 * and post all lead to send, which turns away unfit URLs, starts the request and hangs its
 * handlers on the reply. Those handlers share one Transfer: a handler that aborts first writes its
 * reason into endedAs, and the finished handler looks there before it reads Qt's own error. Once a
 * request has started, the callback is reached from finished alone.
 */
#include "app/net/http_fetch.hpp"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace orvane::HttpFetch {
namespace {

bool isFetchable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// Held through a shared_ptr by each handler, so it outlives send and goes with the last of them.
struct Transfer {
    QPointer<QObject> context;
    std::function<void(Result)> done;
    QByteArray body;
    std::optional<Result::Outcome> endedAs;  // set when we abort
    bool delivered = false;

    // The flag is set before the callback runs, so a second call is dropped even if it comes from
    // inside `done`. A context destroyed in the meantime reads as null here, and the result is
    // discarded.
    void deliver(Result result) {
        if (delivered) return;
        delivered = true;
        if (context) done(std::move(result));
    }
};

}  // namespace

std::optional<QByteArray> Result::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

void get(QNetworkAccessManager& network, const QUrl& url, QObject* context, std::function<void(Result)> done,
         Limits limits) {
    get(network, url, {}, context, std::move(done), limits);
}

namespace {

enum class Verb { get, head, post };

void send(QNetworkAccessManager& network, Verb verb, const QUrl& url, const Headers& requestHeaders,
          const QByteArray& requestBody, QObject* context, std::function<void(Result)> done, Limits limits) {
    // Without a context there is nobody to answer, so nothing is sent either.
    if (context == nullptr) return;
    auto transfer = std::make_shared<Transfer>();
    transfer->context = context;
    transfer->done = std::move(done);
    if (!isFetchable(url)) {
        // Still asynchronous, so callers see one way of being answered.
        QTimer::singleShot(0, context, [transfer] { transfer->deliver({Result::Outcome::refused, {}, {}, {}}); });
        return;
    }

    QNetworkRequest request(url);
    // A 302 therefore ends as an ordinary answer, with its status and Location header for the
    // caller to judge.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(limits.timeLimit.count()));
    for (const auto& [name, value] : requestHeaders) request.setRawHeader(name, value);
    // HTTP/2 streams are read off the socket whether or not the reply's
    // buffer has room; HTTP/1.1 stops reading when it is full.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = nullptr;
    switch (verb) {
        case Verb::get: reply = network.get(request); break;
        case Verb::head: reply = network.head(request); break;
        case Verb::post: reply = network.post(request, requestBody); break;
    }
    // Qt reads the network on a thread of its own: bounded, that thread stops
    // once this much waits unread, however long this thread is busy, so the
    // body never takes more than the cap and this buffer.
    reply->setReadBufferSize(readBufferSize);

    // The transfer timeout only measures silence; this bounds the whole.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [transfer, reply] {
        // Set before abort(), which makes the reply emit finished: that handler must already find
        // the reason, or it would have only Qt's cancel error to go by.
        transfer->endedAs = Result::Outcome::timedOut;
        reply->abort();
    });
    deadline->start(limits.timeLimit);

    const qint64 cap = limits.bodyCap;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply, cap] {
        // An announced length over the cap ends the transfer before the body is read: with a cap
        // of 65536, a Content-Length of 100000 stops here. An answer without the header passes and
        // is measured as it arrives.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            transfer->endedAs = Result::Outcome::tooLarge;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, cap] {
        // Data signalled after an abort is left alone, so a dropped body does not start growing
        // again.
        if (transfer->endedAs) return;
        transfer->body += reply->readAll();
        // A body of exactly `cap` bytes is still accepted; one byte more is not.
        if (transfer->body.size() > cap) {
            transfer->body.clear();
            transfer->endedAs = Result::Outcome::tooLarge;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [transfer, reply, cap] {
        // The reply is the sender of this signal, so it must not be deleted on the spot. Its
        // deadline timer is its child and goes with it.
        reply->deleteLater();
        if (transfer->endedAs) {
            transfer->deliver({*transfer->endedAs, {}, {}, {}});
            return;
        }
        // Errors below 200 are the connection's (refused, reset, time-outs):
        // a status seen before one of them comes with a partial body.
        const QNetworkReply::NetworkError error = reply->error();
        // Our own aborts have already left through endedAs, so a cancel seen here is put down to
        // Qt's transfer timeout.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            transfer->deliver({Result::Outcome::timedOut, {}, {}, {}});
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A 404 gives error 203 and a 500 gives 401, so both go on as answers. A connection closed
        // halfway through a 200 gives error 2 and counts as failed, although a status is there.
        if (!status.isValid() || (error != QNetworkReply::NoError && error < 200)) {
            transfer->deliver({Result::Outcome::failed, {}, {}, {}});
            return;
        }
        // Picks up what no readyRead has taken yet, so the cap has to be tested once more.
        transfer->body += reply->readAll();
        if (transfer->body.size() > cap) {
            transfer->deliver({Result::Outcome::tooLarge, {}, {}, {}});
            return;
        }
        Headers headers;
        for (const auto& pair : reply->rawHeaderPairs()) headers.emplace_back(pair.first, pair.second);
        transfer->deliver({Result::Outcome::answered, status.toInt(), std::move(transfer->body), std::move(headers)});
    });
}

}  // namespace

void get(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, QObject* context,
         std::function<void(Result)> done, Limits limits) {
    send(network, Verb::get, url, requestHeaders, {}, context, std::move(done), limits);
}

void head(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, QObject* context,
          std::function<void(Result)> done, Limits limits) {
    send(network, Verb::head, url, requestHeaders, {}, context, std::move(done), limits);
}

void post(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, const QByteArray& body,
          QObject* context, std::function<void(Result)> done, Limits limits) {
    send(network, Verb::post, url, requestHeaders, body, context, std::move(done), limits);
}

}  // namespace orvane::HttpFetch
