// The desktop side of the phone remote: a small HTTP/1.1 server on the local
// network. It serves the phone page, answers the remote dialect from three
// providers the store installs, holds long polls until the store reports a
// change, and publishes its state for the pairing settings. One request and
// one answer per connection; everything runs on the main thread.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/remote/lan_address.hpp"
#include "core/remote/remote_protocol.hpp"
#include "core/remote/remote_wire.hpp"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace orvane {

class SettingsStore;

class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPort = 8787;
    static constexpr int kPortCount = 5;
    static constexpr int kMaxClients = 12;
    // Connections without a whole request yet, per peer address: one host
    // cannot hold every slot.
    static constexpr int kMaxUnfinishedPerPeer = 4;
    static constexpr std::size_t kMaxBuffer = 81'920;
    static constexpr std::size_t kReadChunk = 16'384;
    static constexpr const char* kEnabledKey = "remote.enabled";
    // Where an older build kept the token; moved to the token's place once.
    static constexpr const char* kLegacyTokenKey = "remote.token";

    struct Options {
        // The address listened on and named in the pairing link; the
        // chosen interface's when unset.
        std::optional<QHostAddress> address;
        int firstPort = kFirstPort;
        std::chrono::milliseconds requestDeadline{12'000};
        std::chrono::milliseconds eventsTimeout{25'000};
        // The token file; remote-token beside the settings' file when empty
        // (none until the server has settings).
        // It holds the token only while the session has no Secret Service.
        std::filesystem::path tokenFile;
        // Whether the token goes to the session's Secret Service when one
        // runs (the application's server); the token file only when false.
        bool secretService = false;
        // Whether a peer may connect; loopback and the local ranges when unset.
        std::function<bool(const QHostAddress&)> admits;
        // The machine's interfaces as the address rule reads them; the
        // system's when unset.
        std::function<std::vector<RemoteNetwork::Interface>()> interfaces;
    };

    // The one instance of the application, made on first use.
    static RemoteServer& shared();

    explicit RemoteServer(Options options, SettingsStore* settings = nullptr, QObject* parent = nullptr);
    ~RemoteServer() override;

    std::function<RemoteSnapshot()> snapshotProvider;
    std::function<void(const RemoteCommand&)> commandHandler;
    std::function<std::optional<RemoteFeed>(const std::string& session, bool raw)> feedProvider;

    // The store of "remote.enabled" (and of an older build's token, which
    // moves to the token's own place when none is there yet).
    void setSettings(SettingsStore* settings);

    // Starts when the stored switch is on (off when absent).
    void startIfEnabled();
    // Nothing while a listener exists.
    void start();
    // Drops every client unanswered; keeps lastError and port.
    void stop();
    // A new token: every client is dropped and the link renewed.
    void regenerateToken();
    // The store raised its revision: parked polls at an older one are answered.
    void snapshotDidChange();
    // After the machine wakes: clients dropped; a listener that is not
    // listening searches the ports again from the first.
    void handleWake();

    [[nodiscard]] bool isRunning() const { return running_; }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const std::optional<QString>& pairingURL() const { return pairingURL_; }
    [[nodiscard]] int connectedClients() const { return static_cast<int>(clients_.size()); }
    [[nodiscard]] const std::optional<QString>& lastError() const { return lastError_; }
    // For tests of the token's storage and the page's pairing.
    [[nodiscard]] const std::string& token() const { return token_; }
    // The pairing link worked out again (after a token change or a wake).
    void refreshPairingURL();
    // The network may have changed (a change reported, the pairing section
    // shown): a listener on an address that is no longer the chosen one
    // moves to the new one, and the link is worked out again.
    void networkChanged();

signals:
    void stateChanged();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    struct Client;

    void ensureToken();
    void storeToken();
    void removeTokenFile();
    // An unset token file becomes remote-token beside the settings' file;
    // whether it did.
    bool followSettingsFolder();
    void loadToken();
    void startListener(int attempt);
    void stopListener();
    void accept();
    void handleReadable(const QUuid& id);
    void respond(Client& client, const RemoteProtocol::ParsedRequest& request);
    void send(Client& client, const RemoteResponse& response);
    void park(Client& client, std::int64_t since);
    void unpark(Client& client);
    void longPollExpired(const QUuid& id);
    void dropClient(const QUuid& id);
    void dropAllClients();
    [[nodiscard]] RemoteSnapshot currentSnapshot() const;
    [[nodiscard]] QString pageHTML();
    // The address to listen on and name in the link; none when no
    // interface is usable.
    [[nodiscard]] std::optional<QHostAddress> chosenAddress() const;
    [[nodiscard]] bool admits(const QHostAddress& peer) const;
    void setEnabled(bool enabled);
    void watchNetwork();
    void changed() { emit stateChanged(); }

    Options options_;
    QPointer<SettingsStore> settings_;
    QTcpServer* listener_ = nullptr;
    bool running_ = false;
    int port_ = kFirstPort;
    std::optional<QString> pairingURL_;
    std::optional<QString> lastError_;
    std::string token_;
    std::map<QUuid, std::unique_ptr<Client>> clients_;
    std::set<QUuid> parked_;
    std::optional<std::pair<std::string, QString>> pageCache_;
    bool wakeWatched_ = false;
    bool networkWatched_ = false;
    // No usable address: loopback listens and the link names the host.
    bool byHostName_ = false;
};

}  // namespace orvane
