// One request (GET, HEAD or POST) to a web service with the limits every fetch of ours needs: a time
// limit on the whole transfer (Qt sets none), a cap on the body that holds
// however long the main thread is busy, and no
// redirects followed. Only HTTPS leaves the machine; plain HTTP is taken for
// a loopback address only, which is how tests serve answers.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace orvane::HttpFetch {

inline constexpr std::chrono::milliseconds defaultTimeLimit{30000};
inline constexpr qint64 defaultBodyCap = 20 << 20;
// What the network thread may hold beyond what this thread has taken.
inline constexpr qint64 readBufferSize = 1 << 20;

struct Limits {
    std::chrono::milliseconds timeLimit = defaultTimeLimit;
    qint64 bodyCap = defaultBodyCap;
};

// Raw header lines, name and value.
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

struct Result {
    enum class Outcome {
        answered,   // an HTTP answer, whatever its status
        failed,     // no answer: refused, reset, name not found, TLS
        timedOut,
        tooLarge,   // the body passed the cap; it is dropped
        refused,    // a URL we do not fetch (not HTTPS, not loopback HTTP)
    };
    Outcome outcome = Outcome::failed;
    std::optional<int> status;  // with answered
    QByteArray body;            // with answered
    Headers headers;            // with answered

    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray& name) const;
};

// Starts the GET and returns at once; `done` runs once, on `context`'s
// thread, and not at all when `context` is gone by then (or null).
void get(QNetworkAccessManager& network, const QUrl& url, QObject* context, std::function<void(Result)> done,
         Limits limits = {});
// The same with request headers of the caller's (an authorisation, say):
// they go to this one host only, since no redirect is followed.
void get(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, QObject* context,
         std::function<void(Result)> done, Limits limits = {});

// A HEAD: the answer's status and headers, no body.
void head(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, QObject* context,
          std::function<void(Result)> done, Limits limits = {});
// A POST of `body`, with its "Content-Type" among the request headers; the
// answer's body comes under the same cap.
void post(QNetworkAccessManager& network, const QUrl& url, const Headers& requestHeaders, const QByteArray& body,
          QObject* context, std::function<void(Result)> done, Limits limits = {});

}  // namespace orvane::HttpFetch
