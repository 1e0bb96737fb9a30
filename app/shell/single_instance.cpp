/*
 * Claims the application id as a D-Bus name or calls the process that holds it, and settles on a
 * role from the outcome. Calls from outside arrive at the adaptor, which turns each of its three
 * methods into the same activateRequested signal with the token taken from the platform data. The
 * name of the connection is kept for a primary, so that the destructor can give back the path and
 * the name.
 */
#include "app/shell/single_instance.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>

#include "app/platform/activation_token.hpp"
#include "app/platform/application_identity.hpp"

namespace orvane {

// org.freedesktop.Application as the desktop's launchers call it. Open and
// ActivateAction have nothing to open or act on here: both bring the window
// forward like Activate.
class SingleInstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit SingleInstanceAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public slots:
    void Activate(const QVariantMap& platformData) { emit owner_->activateRequested(activationToken(platformData)); }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(uris);
        emit owner_->activateRequested(activationToken(platformData));
    }
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData) {
        Q_UNUSED(actionName);
        Q_UNUSED(parameter);
        emit owner_->activateRequested(activationToken(platformData));
    }

private:
    SingleInstance* owner_;
};

// Qt looks for adaptors among the children of the registered object, so this one must exist before
// start exports the path. The parent link also deletes it.
SingleInstance::SingleInstance(QObject* parent) : QObject(parent) { new SingleInstanceAdaptor(this); }

SingleInstance::~SingleInstance() {
    // The other roles hold nothing: start has already dropped the path, or never exported it.
    if (role_ != Role::primary) return;
    QDBusConnection bus(connectionName_);
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(QString::fromLatin1(applicationID()));
}

SingleInstance::Role SingleInstance::start(QDBusConnection bus) {
    if (!bus.isConnected()) return role_ = Role::alone;
    const QString service = QString::fromLatin1(applicationID());
    const QString path = QString::fromLatin1(kObjectPath);

    // Two tries: an owner that leaves between our request and our call
    // hands the name to the second request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The object is exported before the name is requested, so a caller that finds the name
        // owned also finds something to answer it. The second try exports again because the first
        // one dropped the path.
        if (!bus.objectRegisteredAt(path) &&
            !bus.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
            return role_ = Role::alone;
        }
        // Without queueing, a taken name is refused at once, and this process does not stay in
        // line to inherit it later.
        const auto reply = bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            connectionName_ = bus.name();
            return role_ = Role::primary;
        }
        bus.unregisterObject(path);

        auto call = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kInterface),
                                                   QStringLiteral("Activate"));
        // The launcher's token, which lets the first raise its window.
        call << platformDataWithOwnToken();
        // Blocks for up to five seconds. An error or a timeout leads to the next try, so an owner
        // that hangs can cost about ten seconds before the role becomes alone.
        const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
        if (answer.type() == QDBusMessage::ReplyMessage) return role_ = Role::activated;
    }
    return role_ = Role::alone;
}

}  // namespace orvane

#include "single_instance.moc"
