// A session bus of the test's own: a dbus-daemon on a socket in a temporary
// folder, whose only activatable services are those a test puts in
// services/. Tests connect to it by address, so nothing reaches the desktop's
// bus.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::testing {

// Returns once every answer that `service` sent `client` before now has been
// handled, and the pending-call watchers it finished are gone, so none is
// left to the connection's end. The bus keeps one sender's messages in
// order, and the answer to a later ping comes after them.
inline bool settleAnswers(QDBusConnection client, const QString& service) {
    const QDBusMessage ping = QDBusMessage::createMethodCall(service, QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    const bool answered = client.call(ping).type() == QDBusMessage::ReplyMessage;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered;
}

class PrivateBus {
public:
    // Empty when the daemon did not start (script/bootstrap installs dbus).
    [[nodiscard]] QString start() {
        if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("services"))) return {};
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return {};
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<servicedir>%1/services</servicedir>"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                                      QStringLiteral("--config-file=") + config.fileName()});
        if (!daemon_.waitForStarted(5000) || !QTest::qWaitFor([&] { return daemon_.canReadLine(); }, 5000)) return {};
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return address_;
    }
    void stop() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    ~PrivateBus() { stop(); }

    [[nodiscard]] const QString& address() const { return address_; }
    [[nodiscard]] QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

}  // namespace orvane::testing
