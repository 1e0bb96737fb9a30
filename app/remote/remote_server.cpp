/*
 * Serves phones on the local network over HTTP, with one request and one answer per connection.
 * start makes sure of a token, binds a listener to one address and builds the pairing link from
 * both. accept gives each admitted socket a Client in clients_; handleReadable gathers bytes until
 * a whole request parses, respond routes it, and send writes the answer and closes. An events
 * request with nothing new is parked until snapshotDidChange or its timeout answers it. A changed
 * address, a wake, regenerateToken and stop each drop all clients.
 */
#include "app/remote/remote_server.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <vector>

#include "app/platform/files.hpp"
#include "app/platform/secret_service.hpp"
#include "app/platform/settings_store.hpp"
#include "core/l10n/format_text.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/remote/lan_address.hpp"
#include "core/remote/remote_web_ui.hpp"

namespace orvane {

// One connection, from accept to dropClient. It owns neither pointer: the socket is a child of the
// server and the deadline a child of the socket, so deleting the socket frees both.
struct RemoteServer::Client {
    QUuid id = QUuid::createUuid();
    QTcpSocket* socket = nullptr;
    QHostAddress peer;
    std::string buffer;
    bool routed = false;  // a request was taken out, or an answer sent: later bytes are ignored
    bool sent = false;    // the one answer is on its way
    // The revision an events request already has, set only while it waits; park and unpark change
    // it together with parked_.
    std::optional<std::int64_t> parkedSince;
    QTimer* deadline = nullptr;
};

namespace {

// The interfaces as the address rule reads them, with the one that holds
// the default route (from /proc/net/route) marked.
std::vector<RemoteNetwork::Interface> systemInterfaces() {
    std::string routeInterface;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (routes.open(QIODevice::ReadOnly)) {
        routes.readLine();  // the header
        while (!routes.atEnd()) {
            // simplified turns tabs and column padding into single spaces, so split gives the
            // interface name first and the hexadecimal destination second. The first all-zero
            // destination is taken as the default route.
            const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
            if (fields.size() > 2 && fields[1] == "00000000") {
                routeInterface = fields[0].toStdString();
                break;
            }
        }
    }
    std::vector<RemoteNetwork::Interface> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        // One item per address, so an interface with an IPv4 and an IPv6 address appears twice,
        // with the same name and route mark.
        for (const QNetworkAddressEntry& entry : i.addressEntries()) {
            RemoteNetwork::Interface item;
            item.name = i.name().toStdString();
            item.address = entry.ip().toString().toStdString();
            item.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            item.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            item.ipv4 = entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            item.defaultRoute = !routeInterface.empty() && item.name == routeInterface;
            out.push_back(std::move(item));
        }
    }
    return out;
}

// The token's item in the Secret Service.
constexpr std::string_view kSecretKey = "remote-token";
constexpr std::string_view kSecretLabel = "Orvane remote-control token";

}  // namespace

// The application object owns the server, so the first call must come once that exists, and the
// reference is dead after it is destroyed. There are no settings yet; setSettings brings them, and
// with them the folder of the token file.
RemoteServer& RemoteServer::shared() {
    static RemoteServer* server = [] {
        Options options;
        options.secretService = true;
        return new RemoteServer(std::move(options), nullptr, QCoreApplication::instance());
    }();
    return *server;
}

RemoteServer::RemoteServer(Options options, SettingsStore* settings, QObject* parent)
    : QObject(parent), options_(std::move(options)), settings_(settings) {
    followSettingsFolder();
    port_ = options_.firstPort;
    loadToken();
}

RemoteServer::~RemoteServer() {
    for (auto& [id, client] : clients_) {
        // Disconnected first, since abort emits disconnected at once and dropClient would erase
        // from the map under this loop.
        client->socket->disconnect(this);
        client->socket->abort();
    }
}

void RemoteServer::setSettings(SettingsStore* settings) {
    settings_ = settings;
    // A file found only now may hold the token, or be a copy left to remove.
    if (followSettingsFolder() || token_.empty()) loadToken();
}

// Returns true only when it has just found a place for the token file. A path that is already set,
// by the options or by earlier settings, is kept.
bool RemoteServer::followSettingsFolder() {
    if (!options_.tokenFile.empty() || settings_ == nullptr) return false;
    options_.tokenFile = settings_->file().parent_path() / "remote-token";
    return true;
}

// --- The token -----------------------------------------------------------------

void RemoteServer::loadToken() {
    // Looks in the Secret Service, then in the token file, then in the settings. A token found in
    // one of the later places is passed to storeToken, which moves it to the best place that
    // works. With nothing found, start makes a token through ensureToken.
    if (options_.secretService) {
        if (auto stored = SecretService::lookup(kSecretKey); stored && !stored->empty()) {
            token_ = *stored;
            // A copy left from a session without the service goes.
            removeTokenFile();
            return;
        }
    }
    const BoundedRead read = readFileBounded(options_.tokenFile, 4096);
    if (read.status == BoundedRead::Status::ok) {
        // storeToken ends the file with a newline, which must not become part of the token.
        token_ = std::string(text::trimAscii(read.bytes));
        if (!token_.empty()) {
            // Into the Secret Service once the session has one.
            if (options_.secretService) storeToken();
            return;
        }
    }
    if (!settings_) return;
    const QString key = QString::fromLatin1(kLegacyTokenKey);
    if (auto legacy = settings_->stringValue(key); legacy && !legacy->isEmpty()) {
        token_ = legacy->toStdString();
        storeToken();
        settings_->remove(key);
    }
}

void RemoteServer::storeToken() {
    // Never logged, never in the settings: the Secret Service, else a
    // private file of its own.
    if (options_.secretService && SecretService::store(kSecretKey, kSecretLabel, token_)) {
        removeTokenFile();
        return;
    }
    // Without a path for the file, or when the folder cannot be made private, the token lives in
    // memory only.
    if (options_.tokenFile.empty() || ensurePrivateFolder(options_.tokenFile.parent_path())) return;
    (void)replaceFileAtomically(options_.tokenFile, token_ + "\n");
}

void RemoteServer::removeTokenFile() {
    if (options_.tokenFile.empty()) return;
    std::error_code error;
    std::filesystem::remove(options_.tokenFile, error);
}

// When no token can be made, token_ stays empty: the listener still starts, but accept turns
// everyone away and there is no pairing link.
void RemoteServer::ensureToken() {
    if (!token_.empty()) return;
    if (auto fresh = RemoteProtocol::pairingToken()) {
        token_ = *fresh;
        storeToken();
    }
}

void RemoteServer::regenerateToken() {
    if (auto fresh = RemoteProtocol::pairingToken()) {
        token_ = *fresh;
        storeToken();
    }
    // Connections made under the old token end here, parked ones too. The link carries the token,
    // so it is rebuilt after the change.
    dropAllClients();
    refreshPairingURL();
    changed();
}

// --- Running -------------------------------------------------------------------

void RemoteServer::setEnabled(bool enabled) {
    if (settings_ != nullptr) settings_->setValue(QString::fromLatin1(kEnabledKey), enabled);
}

void RemoteServer::startIfEnabled() {
    if (settings_ != nullptr && settings_->boolValue(QString::fromLatin1(kEnabledKey)) == std::optional(true)) start();
}

// Does nothing while a listener exists. The token comes before the listener, since startListener
// builds the link from it. The setting is switched on even when no port could be bound, so a later
// startIfEnabled tries again.
void RemoteServer::start() {
    if (listener_ != nullptr) return;
    ensureToken();
    lastError_.reset();
    if (!wakeWatched_) {
        // logind tells of a wake as PrepareForSleep(false).
        wakeWatched_ = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    watchNetwork();
    startListener(0);
    setEnabled(true);
    changed();
}

void RemoteServer::watchNetwork() {
    if (networkWatched_) return;
    // Set before the backend is loaded, so a machine without one is not asked again. stop leaves
    // these signals connected; with no listener, networkChanged only refreshes the link and tells
    // of a change.
    networkWatched_ = true;
    // A new network may mean a new address for the link. NetworkManager
    // where it runs, else GLib's monitor of the kernel's routes.
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::loadBackendByName(u"glib")) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &RemoteServer::networkChanged);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &RemoteServer::networkChanged);
}

void RemoteServer::networkChanged() {
    if (listener_ != nullptr && !options_.address) {
        const std::optional<QHostAddress> chosen = chosenAddress();
        // byHostName_ is true when the listener was bound without a usable address, so equal
        // values here mean that this has flipped: true and true is an address gained, false and
        // false an address lost. Otherwise only a different address counts. With the same address
        // the clients stay connected.
        if (chosen.has_value() == byHostName_ || (chosen && !chosen->isEqual(listener_->serverAddress()))) {
            // The listener is bound to the one address the link names; the
            // old one may be gone, so it moves and phones pair by the new link.
            dropAllClients();
            stopListener();
            running_ = false;
            startListener(0);
        }
    }
    refreshPairingURL();
    changed();
}

void RemoteServer::onPrepareForSleep(bool sleeping) {
    if (!sleeping) handleWake();
}

// Switches the setting off too, so startIfEnabled does not bring the server back. The destructor
// leaves the setting alone, and a server still running at exit can come back that way.
void RemoteServer::stop() {
    dropAllClients();
    stopListener();
    running_ = false;
    pairingURL_.reset();
    setEnabled(false);
    if (wakeWatched_) {
        QDBusConnection::systemBus().disconnect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
        wakeWatched_ = false;
    }
    changed();
}

// Connections from before the sleep may be dead without a signal, so all of them go. A listener
// lost to an earlier failed bind is tried again here, which networkChanged alone does not do.
void RemoteServer::handleWake() {
    dropAllClients();
    if (listener_ == nullptr || !listener_->isListening()) {
        stopListener();
        startListener(0);
    }
    // Woken elsewhere, the machine may be on another network.
    networkChanged();
}

std::optional<QHostAddress> RemoteServer::chosenAddress() const {
    if (options_.address) return *options_.address;
    const std::string chosen = RemoteNetwork::chooseAddress(options_.interfaces ? options_.interfaces() : systemInterfaces());
    if (chosen.empty()) return std::nullopt;
    return QHostAddress(QString::fromStdString(chosen));
}

// Tries one port and calls itself for the next. If firstPort were 5000 and kPortCount 3, attempts
// 0 to 2 would try 5000 to 5002, and attempt 3 would give up and name that range in the error.
// Each final outcome sets running_, the link and lastError_ together.
void RemoteServer::startListener(int attempt) {
    const int first = options_.firstPort;
    if (attempt >= kPortCount) {
        running_ = false;
        pairingURL_.reset();
        lastError_ = QString::fromStdString(
            formatText(L10n::t("remote.error.noPort"), {first, first + kPortCount - 1}));
        return;
    }
    const int port = first + attempt;
    auto* listener = new QTcpServer(this);
    // Only the chosen interface's address, the one the link names, never
    // every interface; loopback (and the host name in the link) when none is usable.
    const std::optional<QHostAddress> chosen = chosenAddress();
    if (!listener->listen(chosen.value_or(QHostAddress(QHostAddress::LocalHost)), static_cast<quint16>(port))) {
        const auto error = listener->serverError();
        delete listener;
        if (error == QAbstractSocket::AddressInUseError || error == QAbstractSocket::SocketAddressNotAvailableError) {
            startListener(attempt + 1);
            return;
        }
        running_ = false;
        pairingURL_.reset();
        lastError_ = QString::fromStdString(L10n::t("remote.error.unreachable"));
        return;
    }
    listener->setMaxPendingConnections(kMaxClients + 4);
    connect(listener, &QTcpServer::newConnection, this, &RemoteServer::accept);
    listener_ = listener;
    byHostName_ = !chosen.has_value();
    port_ = port;
    running_ = true;
    lastError_.reset();
    refreshPairingURL();
}

void RemoteServer::stopListener() {
    if (listener_ == nullptr) return;
    listener_->disconnect(this);
    listener_->close();
    listener_->deleteLater();
    listener_ = nullptr;
}

void RemoteServer::refreshPairingURL() {
    if (!running_ || token_.empty()) {
        pairingURL_.reset();
        return;
    }
    // The link names the address really bound, not a fresh choice, so it matches the listener even
    // when the network has changed since.
    const std::string host = byHostName_ || listener_ == nullptr
                                 ? RemoteNetwork::hostNameFallback(QSysInfo::machineHostName().toStdString())
                                 : listener_->serverAddress().toString().toStdString();
    pairingURL_ = QString::fromStdString(RemoteProtocol::pairingURL(host, port_, token_));
}

// --- Clients -------------------------------------------------------------------

bool RemoteServer::admits(const QHostAddress& peer) const {
    if (options_.admits) return options_.admits(peer);
    return RemoteNetwork::isLocalPeer(peer.toString().toStdString());
}

void RemoteServer::accept() {
    if (listener_ == nullptr) return;
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        // Counts this peer's connections that have not yet delivered a whole request, so one
        // device cannot fill the slots with idle ones. A parked events request is routed and does
        // not count.
        int unfinished = 0;
        for (const auto& [id, client] : clients_)
            if (!client->routed && client->peer.isEqual(peer)) ++unfinished;
        if (!running_ || token_.empty() || clients_.size() >= static_cast<std::size_t>(kMaxClients) ||
            !admits(peer) || unfinished >= kMaxUnfinishedPerPeer) {
            // Closed at once, without a byte.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->peer = peer;
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Caps what Qt reads ahead of handleReadable. Together with the kMaxBuffer check there, a
        // client's buffer grows at most one chunk past its limit.
        socket->setReadBufferSize(static_cast<qint64>(kReadChunk));
        // The handlers below hold the id, not the Client, so a signal that arrives after
        // dropClient finds nothing and does nothing.
        const QUuid id = client->id;
        client->deadline = new QTimer(socket);
        client->deadline->setSingleShot(true);
        // No whole request in time: closed without an answer.
        connect(client->deadline, &QTimer::timeout, this, [this, id] { dropClient(id); });
        client->deadline->start(options_.requestDeadline);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { handleReadable(id); });
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, id] { handleReadable(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { dropClient(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
            // A peer that closes its side may have sent a whole request first; readChannelFinished
            // and disconnected deal with that case.
            if (error != QAbstractSocket::RemoteHostClosedError) dropClient(id);
        });
        clients_.emplace(id, std::move(client));
        changed();
        // Bytes that came with the connection.
        if (socket->bytesAvailable() > 0) handleReadable(id);
    }
}

void RemoteServer::handleReadable(const QUuid& id) {
    const auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& client = *it->second;
    if (client.routed) {
        client.socket->readAll();  // one request per connection
        return;
    }
    while (client.socket->bytesAvailable() > 0) {
        const QByteArray chunk = client.socket->read(static_cast<qint64>(kReadChunk));
        if (chunk.isEmpty()) break;
        client.buffer.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        if (client.buffer.size() > kMaxBuffer) {
            send(client, RemoteResponse::failure(413, "payload_too_large"));
            return;
        }
    }
    // Parsed from the start each time more bytes come, so the buffer keeps them all until the
    // request is whole.
    auto request = RemoteProtocol::parseHTTPRequest(client.buffer);
    if (!request) {
        // The peer stopped sending before a whole request: no answer.
        if (client.socket->state() != QAbstractSocket::ConnectedState) dropClient(id);
        return;
    }
    // Marked before respond, so that bytes arriving while the request is parked are thrown away.
    // The deadline for receiving ends here; park sets a new one.
    client.routed = true;
    client.deadline->stop();
    client.buffer.clear();
    respond(client, *request);
}

RemoteSnapshot RemoteServer::currentSnapshot() const {
    if (snapshotProvider) return snapshotProvider();
    RemoteSnapshot empty;
    empty.generatedAt = now();
    return empty;
}

QString RemoteServer::pageHTML() {
    const std::string language(rawValue(L10n::language()));
    if (!pageCache_ || pageCache_->first != language) {
        std::map<std::string, std::string, std::less<>> texts;
        for (const auto& text : RemoteWebUI::localizable()) texts[std::string(text.key)] = L10n::t(text.key);
        pageCache_ = std::pair{language, QString::fromStdString(RemoteWebUI::localized(texts))};
    }
    return pageCache_->second;
}

void RemoteServer::respond(Client& client, const RemoteProtocol::ParsedRequest& request) {
    const std::optional<std::string_view> body =
        request.body.empty() ? std::nullopt : std::optional<std::string_view>(request.body);
    RemoteResponse response = RemoteProtocol::route(request.method, request.path, body,
                                                    RemoteProtocol::bearerToken(request.headers), token_, {});
    if (!response.request) {
        send(client, response);
        return;
    }
    const RemoteRequest& r = *response.request;
    switch (r.kind) {
        case RemoteRequest::Case::command:
            if (commandHandler) commandHandler(*r.command);
            send(client, RemoteResponse::json("{\"ok\":true}"));
            return;
        case RemoteRequest::Case::events: {
            const RemoteSnapshot snapshot = currentSnapshot();
            // Compared for difference, not order: with since 7 and revision 9 the answer goes at
            // once, and so it does with since 40 and revision 3. Only equal numbers, or a snapshot
            // that cannot be encoded, lead to parking.
            if (r.since != snapshot.revision) {
                if (auto bytes = RemoteWire::encode(snapshot)) {
                    send(client, RemoteResponse::json(std::move(*bytes), 200, snapshot.revision));
                    return;
                }
            }
            park(client, r.since);
            return;
        }
        case RemoteRequest::Case::feed: {
            // Stays empty without a provider, without a feed for the session or when encoding
            // fails; all three give 404.
            std::optional<std::string> bytes;
            if (feedProvider) {
                if (auto feed = feedProvider(r.session, r.raw)) bytes = RemoteWire::encode(*feed);
            }
            send(client, bytes ? RemoteResponse::json(std::move(*bytes)) : RemoteResponse::failure(404, "not_found"));
            return;
        }
        case RemoteRequest::Case::page:
            send(client, RemoteResponse::page(pageHTML().toStdString()));
            return;
        case RemoteRequest::Case::snapshot: {
            const RemoteSnapshot snapshot = currentSnapshot();
            auto bytes = RemoteWire::encode(snapshot);
            // A snapshot that cannot be written is the desktop's fault, not the request's.
            send(client, bytes ? RemoteResponse::json(std::move(*bytes), 200, snapshot.revision)
                               : RemoteResponse::failure(500, "internal_error"));
            return;
        }
    }
}

// Answers once; a second call does nothing. It may destroy the client, so a caller must not use
// its reference afterwards.
void RemoteServer::send(Client& client, const RemoteResponse& response) {
    if (client.sent) return;
    client.routed = true;
    client.sent = true;
    client.deadline->stop();
    client.socket->write(QByteArray::fromStdString(response.httpBytes()));
    // Closed once the answer is written; the disconnect drops the client.
    client.socket->disconnectFromHost();
    if (client.socket->state() == QAbstractSocket::UnconnectedState) dropClient(client.id);
}

// The deadline timer is used again: its link to dropClient is cut and longPollExpired takes its
// place, so a quiet wait ends in an answer and not in a bare close.
void RemoteServer::park(Client& client, std::int64_t since) {
    client.parkedSince = since;
    parked_.insert(client.id);
    const QUuid id = client.id;
    client.deadline->disconnect(this);
    connect(client.deadline, &QTimer::timeout, this, [this, id] { longPollExpired(id); });
    client.deadline->start(options_.eventsTimeout);
}

void RemoteServer::unpark(Client& client) {
    client.parkedSince.reset();
    parked_.erase(client.id);
    client.deadline->stop();
}

void RemoteServer::longPollExpired(const QUuid& id) {
    const auto it = clients_.find(id);
    if (it == clients_.end() || !it->second->parkedSince) return;
    Client& client = *it->second;
    const std::int64_t since = *client.parkedSince;
    unpark(client);
    const RemoteSnapshot snapshot = currentSnapshot();
    // A change that was not announced through snapshotDidChange is still caught here; with the
    // same revision the answer has no content.
    if (since != snapshot.revision) {
        if (auto bytes = RemoteWire::encode(snapshot)) {
            send(client, RemoteResponse::json(std::move(*bytes), 200, snapshot.revision));
            return;
        }
    }
    send(client, RemoteResponse::noContent(snapshot.revision));
}

void RemoteServer::snapshotDidChange() {
    if (!running_ || parked_.empty()) return;
    const RemoteSnapshot snapshot = currentSnapshot();
    // Encoded once and shared by all who wait. On failure they stay parked, and longPollExpired
    // answers them later.
    const auto bytes = RemoteWire::encode(snapshot);
    if (!bytes) return;
    // A copy, since unpark erases from parked_ during the loop. With clients parked at 4, 4 and 5
    // and revision 5, the first two are answered and the third goes on waiting.
    const std::set<QUuid> waiting = parked_;
    for (const QUuid& id : waiting) {
        const auto it = clients_.find(id);
        if (it == clients_.end() || !it->second->parkedSince || *it->second->parkedSince == snapshot.revision) continue;
        unpark(*it->second);
        send(*it->second, RemoteResponse::json(*bytes, 200, snapshot.revision));
    }
}

void RemoteServer::dropClient(const QUuid& id) {
    const auto it = clients_.find(id);
    if (it == clients_.end()) return;
    // id may refer to the Client's own field, as when send calls, so the Client is kept alive
    // until the function ends; otherwise parked_.erase would read freed memory.
    std::unique_ptr<Client> client = std::move(it->second);
    clients_.erase(it);
    parked_.erase(id);
    // Cut loose before abort, which emits disconnected and would call back in here. The socket is
    // deleted later because this may run inside one of its own signals.
    client->socket->disconnect(this);
    client->deadline->stop();
    client->socket->abort();
    client->socket->deleteLater();
    changed();
}

void RemoteServer::dropAllClients() {
    // The ids are collected first, as dropClient erases from clients_ and would break a loop over
    // it.
    std::vector<QUuid> ids;
    for (const auto& [id, client] : clients_) ids.push_back(id);
    for (const QUuid& id : ids) dropClient(id);
}

}  // namespace orvane
