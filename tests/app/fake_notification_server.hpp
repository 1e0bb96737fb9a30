// A notification server written in the test, serving
// org.freedesktop.Notifications on a bus connection of the test's: it
// records every Notify and CloseNotification and sends the server's signals
// on request, as the desktop's server would.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <set>
#include <vector>

namespace orvane::testing {

inline const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

struct NotifyCall {
    QString app;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The connection comes from the test, so the server can sit on a bus of its own, away from the
    // desktop's. The capabilities are handed back as given by GetCapabilities, so a test picks
    // what its client believes it may use.
    explicit FakeNotificationServer(QDBusConnection connection, QStringList capabilities)
        : connection_(std::move(connection)), capabilities_(std::move(capabilities)) {}

    // The object goes up before the name is claimed, so a client that watches for the name finds
    // the object already there. False means one of the two registrations was refused; the name is
    // not tried when the object fails.
    bool start() {
        return connection_.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots) &&
               connection_.registerService(kNotificationsService);
    }
    void stop() {
        connection_.unregisterService(kNotificationsService);
        connection_.unregisterObject(kNotificationsPath);
    }

    void emitAction(uint id, const QString& key) { emitSignal("ActionInvoked", {id, key}); }
    void emitClosed(uint id, uint reason) { emitSignal("NotificationClosed", {id, reason}); }
    void emitToken(uint id, const QString& token) { emitSignal("ActivationToken", {id, token}); }

    std::vector<NotifyCall> notifies;
    std::vector<uint> closes;
    // The ids on show: Notify adds to it and CloseNotification takes away. The emit methods leave
    // it alone, so after emitClosed(1, ...) the id 1 still counts as visible here.
    std::set<uint> visible;

public slots:
    QStringList GetCapabilities() { return capabilities_; }
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        notifies.push_back({app, replacesId, icon, summary, body, actions, hints, timeout});
        // An id is kept only while its notification is on show. The first Notify returns 1 and a
        // second with replacesId 1 returns 1 again; after CloseNotification(1) the same call gets
        // the fresh id 2.
        if (replacesId != 0 && visible.contains(replacesId)) return replacesId;
        const uint id = nextId_++;
        visible.insert(id);
        return id;
    }
    void CloseNotification(uint id) {
        closes.push_back(id);
        // The call is recorded in any case, but the signal goes out only when the id was on show,
        // so closing the same id twice emits once.
        if (visible.erase(id) > 0) emitClosed(id, 3);
    }

private:
    // The signals are built by hand, since ExportAllSlots exports slots alone. The service
    // constant is passed as the interface because both have the same text, and a uint in the list
    // travels as an unsigned D-Bus integer, so callers must keep the argument types.
    void emitSignal(const char* name, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, QString::fromLatin1(name));
        message.setArguments(arguments);
        connection_.send(message);
    }

    QDBusConnection connection_;
    QStringList capabilities_;
    // Starts at 1 because 0 in replacesId means that nothing is replaced.
    uint nextId_ = 1;
};

}  // namespace orvane::testing
