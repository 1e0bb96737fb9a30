// A client of the desktop's notification server (org.freedesktop.Notifications
// over D-Bus): posts, replaces and closes notifications by our own
// identifiers and reports the actions the user takes on them.
//
// Each identifier maps to the server's id of its last notification, which a
// newer post passes as replaces_id, so one identifier shows at most one
// notification. Posts are asynchronous; posts of one identifier are sent one
// after the other, and posts made before the server's capabilities are known
// wait for them.
//
// Signals from the server count only when they come from the connection that
// owns the service name (QtDBus matches the current owner and follows owner
// changes) and name an id this client posted and still maps; anything else,
// a forged signal of another connection included, changes nothing. When the
// name changes hands the old server's ids are forgotten.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/platform/application_identity.hpp"
#include "core/sessions/notification_content.hpp"

class QDBusServiceWatcher;

namespace orvane {

class NotificationClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";

    struct Capabilities {
        bool actions = false;
        bool bodyMarkup = false;
        bool operator==(const Capabilities&) const = default;
    };

    // Agent text goes in as it is: the client removes control characters and,
    // for a server that reads markup in bodies, escapes "&", "<" and ">".
    struct Post {
        std::string identifier;
        std::string summary;
        std::string body;
        NotificationContent::Actions actions = NotificationContent::Actions::click;
    };

    // `available()` is decided here and again by checkAvailable(): the name
    // has an owner or the bus can start its owner. `desktopEntry` names the application's desktop
    // file for the server's "desktop-entry" hint.
    explicit NotificationClient(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QString appName = QStringLiteral("Orvane"),
                                QString desktopEntry = QString::fromLatin1(applicationID()), QObject* parent = nullptr);
    ~NotificationClient() override;

    [[nodiscard]] bool available() const { return available_; }
    // Asks the bus again (a server may have started or gone since); the answer.
    bool checkAvailable();
    [[nodiscard]] bool busConnected() const { return connection_.isConnected(); }
    // Nothing until the server answered (or failed to answer) GetCapabilities.
    [[nodiscard]] const std::optional<Capabilities>& capabilities() const { return capabilities_; }

    // A ticket names this one post in the signals below; nothing is posted
    // (and 0 returned) when the client is unavailable.
    quint64 post(Post post);
    // Closes the identifier's notification, also one still on its way.
    void close(const std::string& identifier);

signals:
    // The server answered the post of `ticket`: `shown` when it returned an
    // id for it, false for an error, a timeout or a post replaced before it
    // was sent.
    void answered(quint64 ticket, bool shown);
    // The user took `action` on the notification of `ticket`; `activationToken`
    // is the token the server sent for it just before (empty without one).
    void actionInvoked(quint64 ticket, const QString& action, const QString& activationToken);
    // The notification of `ticket` is gone (closed by the user, the server or
    // us, replaced by a newer post, or lost with its server); no action of it
    // counts any more.
    void closed(quint64 ticket);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString& token);

private:
    struct Entry {
        std::optional<Post> queued;   // the newest post not yet sent
        quint64 queuedTicket = 0;
        bool inFlight = false;
        bool closeAfterReply = false;
        uint serverId = 0;            // 0 while nothing is shown
        quint64 shownTicket = 0;      // the post the server shows under serverId
    };

    void requestCapabilities();
    void flush(const std::string& identifier);
    void send(const std::string& identifier, Post post, quint64 ticket);
    void received(const std::string& identifier, quint64 ticket, std::optional<uint> id, quint64 generation);
    void forgetShown(Entry& entry);
    void ownerChanged();
    void eraseIfIdle(const std::string& identifier);

    QDBusConnection connection_;
    QString appName_;
    QString desktopEntry_;
    bool available_ = false;
    std::optional<Capabilities> capabilities_;
    bool capabilitiesRequested_ = false;
    // Bumped when the service changes hands: answers of an older server are dropped.
    quint64 generation_ = 0;
    quint64 nextTicket_ = 1;
    std::map<std::string, Entry> entries_;
    std::map<uint, std::string> identifierOf_;   // server id → identifier, only ids we still map
    std::map<uint, QString> activationTokens_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace orvane
