// Reveal in File Manager against a file manager written here, on a private
// bus this test starts.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "app/git/worktrees_panel.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/private_bus.hpp"

namespace {

// QtDBus exports the slot under the interface named in the class info, so that name and the slot's
// argument types must match the call revealWorktree makes.
class FakeItemManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One list per call, so the size counts the calls.
    std::vector<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        (void)startupId;
        shown.push_back(uris);
    }
};

}  // namespace

class WorktreeRevealTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    orvane::testing::PrivateBus bus_;
    QString address_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        address_ = bus_.start();
        QVERIFY2(!address_.isEmpty(), "dbus-daemon did not start (script/bootstrap installs dbus)");
    }
    void cleanupTestCase() {
        // Qt keeps named connections open until they are disconnected, so both are closed before
        // their bus stops.
        QDBusConnection::disconnectFromBus(QStringLiteral("wt-reveal-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("wt-reveal-server"));
        bus_.stop();
    }

    void showsTheItemElseOpensTheFolder() {
        // The space in the name makes the encoding of the URI visible.
        const QString folder = dir_.filePath(QStringLiteral("wt/fix login"));
        QVERIFY(QDir().mkpath(folder));
        std::vector<QUrl> opened;
        auto fallback = [&](const QUrl& url) { opened.push_back(url); };
        QDBusConnection client = QDBusConnection::connectToBus(address_, QStringLiteral("wt-reveal-client"));
        // No one owns the file manager's name on this bus yet, so the folder goes to the fallback;
        // this half must run before the service is registered.
        orvane::revealWorktree(folder, client, fallback);
        QTRY_COMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0], QUrl::fromLocalFile(folder));

        QDBusConnection server = QDBusConnection::connectToBus(address_, QStringLiteral("wt-reveal-server"));
        FakeItemManager manager;
        // The object is in place before the name is taken, so a caller that sees the name also
        // finds the object.
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        orvane::revealWorktree(folder, client, fallback);
        QTRY_COMPARE(manager.shown.size(), std::size_t(1));
        // The URI travels encoded and ends in "wt/fix%20login".
        QCOMPARE(manager.shown[0], QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
        // Still the one entry from the first half: the fallback is not used when the file manager
        // answers.
        QCOMPARE(opened.size(), std::size_t(1));
        QVERIFY(orvane::testing::settleAnswers(client, QStringLiteral("org.freedesktop.FileManager1")));
    }
};

ORVANE_APP_TEST(WorktreeRevealTest);
#include "worktree_reveal_test.moc"
