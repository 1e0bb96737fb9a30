// Revealing a folder against a file manager written here, on a private bus
// this test starts: the call it records, the fallback without one, and that
// nothing but a folder is ever shown.
#include "app/platform/folder_reveal.hpp"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "tests/app/app_test_main.hpp"
#include "tests/app/private_bus.hpp"
#include "tests/app/test_files.hpp"

namespace {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    std::vector<QStringList> shown;

public slots:
    void ShowFolders(const QStringList& uris, const QString& startupId) {
        (void)startupId;
        shown.push_back(uris);
    }
};

}  // namespace

class FolderRevealTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    orvane::testing::PrivateBus bus_;
    QString address_;
    int connections_ = 0;

    QDBusConnection connect() {
        return QDBusConnection::connectToBus(address_, QStringLiteral("reveal-test-%1").arg(++connections_));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        address_ = bus_.start();
        QVERIFY2(!address_.isEmpty(), "dbus-daemon did not start (script/bootstrap installs dbus)");
    }

    void cleanupTestCase() {
        for (int i = 1; i <= connections_; ++i)
            QDBusConnection::disconnectFromBus(QStringLiteral("reveal-test-%1").arg(i));
        bus_.stop();
    }

    void revealsAFolderOnlyAndFallsBackWithoutAFileManager() {
        const QString folder = dir_.filePath(QStringLiteral("skills/my skill"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = dir_.filePath(QStringLiteral("skills/run.sh"));
        orvane::testing::writeFile(file, "#!/bin/sh\n", true);
        QVERIFY(QFile::link(file, dir_.filePath(QStringLiteral("skills/link"))));
        std::vector<QUrl> fallbacks;
        auto fallback = [&](const QUrl& url) { fallbacks.push_back(url); };

        // No file manager on the bus: the desktop's handler gets the folder.
        QDBusConnection client = connect();
        QVERIFY(orvane::FolderReveal::reveal(folder, client, fallback));
        QTRY_COMPARE(fallbacks.size(), std::size_t(1));
        QCOMPARE(fallbacks[0], QUrl::fromLocalFile(folder));

        QDBusConnection server = connect();
        FakeFileManager manager;
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QVERIFY(orvane::FolderReveal::reveal(folder, client, fallback));
        QTRY_COMPARE(manager.shown.size(), std::size_t(1));
        QCOMPARE(manager.shown[0], QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
        QVERIFY(manager.shown[0][0].endsWith(QStringLiteral("/skills/my%20skill")));

        // A file, a link to one, or nothing: not shown, not opened.
        for (const QString& notAFolder : {file, dir_.filePath(QStringLiteral("skills/link")),
                                          dir_.filePath(QStringLiteral("gone")), QString()})
            QVERIFY(!orvane::FolderReveal::reveal(notAFolder, client, fallback));
        // Every call so far has been answered once this one is.
        QVERIFY(orvane::FolderReveal::reveal(folder, client, fallback));
        QTRY_COMPARE(manager.shown.size(), std::size_t(2));
        QCOMPARE(fallbacks.size(), std::size_t(1));
        QVERIFY(orvane::testing::settleAnswers(client, QStringLiteral("org.freedesktop.FileManager1")));
        server.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    }
};

ORVANE_APP_TEST(FolderRevealTest);
#include "folder_reveal_test.moc"
