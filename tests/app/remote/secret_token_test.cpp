// Where the remote token is kept, over a private session bus: without a
// secret service in a private file, with a real one (gnome-keyring, unlocked
// in the test) in the Secret Service, the file's token moving there once.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "app/platform/secret_service.hpp"
#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/private_bus.hpp"

using namespace orvane;

namespace {

// The session bus address for the life of a test; the old one comes back.
class SessionBusAddress {
public:
    explicit SessionBusAddress(const QString& address) : old_(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")) {
        had_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~SessionBusAddress() {
        if (had_) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", old_.toUtf8());
        } else {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    SessionBusAddress(const SessionBusAddress&) = delete;
    SessionBusAddress& operator=(const SessionBusAddress&) = delete;

private:
    QString old_;
    bool had_ = false;
};

int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

}  // namespace

class SecretTokenTest : public QObject {
    Q_OBJECT

private slots:
    void keptInTheSecretServiceWhenTheSessionHasOne() {
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        QVERIFY2(!keyring.isEmpty(), "script/bootstrap installs gnome-keyring");
        QTemporaryDir dir;
        orvane::testing::PrivateBus bus;
        const QString address = bus.start();
        QVERIFY(!address.isEmpty());
        const SessionBusAddress session(address);
        SettingsStore settings(dir.filePath(QStringLiteral("config/Orvane/settings.json")).toStdString());
        const QString tokenFile = dir.filePath(QStringLiteral("config/Orvane/remote-token"));
        RemoteServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.tokenFile = tokenFile.toStdString();
        options.secretService = true;

        // No service on the bus: the token goes to its private file.
        QVERIFY(!SecretService::available());
        std::string first;
        {
            RemoteServer server(options, &settings);
            QVERIFY(server.token().empty());
            server.regenerateToken();
            first = server.token();
            QCOMPARE(first.size(), std::size_t{43});
        }
        QVERIFY(QFile::exists(tokenFile));
        QCOMPARE(mode(tokenFile), 0600);
        QCOMPARE(mode(dir.filePath(QStringLiteral("config/Orvane"))), 0700);

        // A secret service, unlocked: the file's token moves into it.
        QProcess daemon;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("keyring-home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("keyring-home/data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        daemon.setProcessEnvironment(env);
        daemon.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        QVERIFY(daemon.waitForStarted(5000));
        daemon.write("test-password");
        daemon.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(SecretService::available(), 10'000);
        {
            RemoteServer server(options, &settings);
            QCOMPARE(server.token(), first);
        }
        QVERIFY(!QFile::exists(tokenFile));
        QCOMPARE(SecretService::lookup("remote-token"), std::optional(first));

        // A new token replaces it there, and the next start reads it back.
        std::string second;
        {
            RemoteServer server(options, &settings);
            server.regenerateToken();
            second = server.token();
        }
        QVERIFY(second != first);
        QVERIFY(!QFile::exists(tokenFile));
        QCOMPARE(SecretService::lookup("remote-token"), std::optional(second));
        RemoteServer again(options, &settings);
        QCOMPARE(again.token(), second);

        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

ORVANE_APP_TEST(SecretTokenTest);
#include "secret_token_test.moc"
