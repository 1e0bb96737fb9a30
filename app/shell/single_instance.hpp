// One Orvane per session bus. The first process owns the application's bus
// name and exports org.freedesktop.Application on it; a later start calls
// Activate on that name and leaves, and the first one raises its window.
// Without a session bus every process runs alone.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace orvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The bus name is the application's id; the path is that id's.
    static constexpr const char* kObjectPath = "/org/orvane/Orvane";
    static constexpr const char* kInterface = "org.freedesktop.Application";

    enum class Role {
        primary,    // this process owns the name and answers Activate
        activated,  // another process owns it and was asked to come forward
        alone,      // no bus, or the name could be neither owned nor reached
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, else activates its owner. Once.
    Role start(QDBusConnection bus = QDBusConnection::sessionBus());
    [[nodiscard]] Role role() const { return role_; }

signals:
    // Another start (or a desktop launcher) asked for the window, with the
    // desktop's token to raise it (empty without one).
    void activateRequested(const QString& activationToken);

private:
    friend class SingleInstanceAdaptor;
    Role role_ = Role::alone;
    QString connectionName_;
};

}  // namespace orvane
