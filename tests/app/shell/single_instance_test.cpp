/*
 * Tries the rule that one instance serves a bus and a data folder, partly with a SingleInstance in
 * this process and partly with the built binary as a child process. The bus tests each start a
 * dbus-daemon of their own and open a named connection to it. Two outside signs show who is first:
 * the owner of the application's bus name, and the flock on instance.lock in the data folder. When
 * an instance in this process has to answer a child, the test must keep this thread's event loop
 * turning, because the answer comes from there.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/platform/activation_token.hpp"
#include "app/platform/application_identity.hpp"
#include "app/shell/single_instance.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/orvane_process.hpp"

using orvane::SingleInstance;

namespace {

// A private session bus for the test: a dbus-daemon of its own.
class PrivateBus {
public:
    // Blocks until the daemon has printed one full line, its address. If it doesn't start within
    // five seconds or prints nothing, the address stays empty, which the tests check before they
    // connect.
    PrivateBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        // With --nofork the daemon stays the direct child of daemon_, so the destructor's kill()
        // reaches it. --print-address=1 sends the address to standard output, where readLine()
        // picks it up.
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(5000)) return;
        // A read may bring just part of a line, so this goes on until a newline is buffered. It
        // also ends when five seconds pass without data or the daemon exits.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Waiting after the kill lets the child be reaped before the QProcess member is destroyed.
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    [[nodiscard]] const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Whether some process holds the flock on `file`.
bool lockedElsewhere(const QString& file) {
    // No O_CREAT: asking before the application has made the file gives false and leaves no file
    // behind.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock belongs to an open file description, so this fresh open conflicts with a lock held
    // through another one. LOCK_NB turns the conflict into EWOULDBLOCK instead of a wait, and
    // other errors count as not held. The answer is stored before close(), which may change errno
    // and which gives back a lock won here.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Asks the daemon with a blocking call; a failed reply reads as false. The connection must be
// open, since interface() is null otherwise.
bool nameOwned(QDBusConnection& bus) {
    return bus.interface()->isServiceRegistered(QString::fromLatin1(orvane::applicationID())).value();
}

}  // namespace

// Connection names differ from slot to slot because QDBusConnection keeps connections in a table
// for the whole process, and a name still in use would return the old connection.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    // The first owns the name and is told when a later `orvane` starts; the
    // later one leaves with 0.
    void aSecondStartActivatesTheFirst() {
        PrivateBus privateBus;
        QVERIFY(!privateBus.address().isEmpty());
        QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("single-1"));
        QVERIFY(bus.isConnected());
        {
            // Lives in an inner block so that it is destroyed while the bus connection stays open.
            // The check after the block then shows that the object gave up the name, not that the
            // connection was lost.
            SingleInstance first;
            QCOMPARE(first.start(bus), SingleInstance::Role::primary);
            QVERIFY(nameOwned(bus));
            QSignalSpy activated(&first, &SingleInstance::activateRequested);

            QTemporaryDir home;
            QProcess second;
            second.setProcessEnvironment(orvane::testing::orvaneEnvironment(home.path(), privateBus.address()));
            second.start(QStringLiteral(ORVANE_BINARY), {});
            QVERIFY(second.waitForStarted(10000));
            // The call arrives while the second waits for its answer.
            QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
            // waitForFinished() doesn't run this thread's event loop, so it has to come after the
            // activation. The other way round, the second would wait for an answer this thread
            // could not give.
            QVERIFY(second.waitForFinished(20000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
        // Gone with its owner.
        QTRY_VERIFY(!nameOwned(bus));
        QDBusConnection::disconnectFromBus(QStringLiteral("single-1"));
    }

    // A launcher starts the second with its token, or calls the bus name
    // itself with one: the first gets it to raise its window, and lends it
    // to the platform only while it does.
    void theDesktopsTokenReachesTheFirst() {
        PrivateBus privateBus;
        QVERIFY(!privateBus.address().isEmpty());
        QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("single-3"));
        {
            SingleInstance first;
            QCOMPARE(first.start(bus), SingleInstance::Role::primary);
            QSignalSpy activated(&first, &SingleInstance::activateRequested);

            QTemporaryDir home;
            QProcess second;
            QProcessEnvironment environment = orvane::testing::orvaneEnvironment(home.path(), privateBus.address());
            // Set in the child's environment alone, so this process's own variable stays unset for
            // the checks at the end.
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token-1"));
            second.setProcessEnvironment(environment);
            second.start(QStringLiteral(ORVANE_BINARY), {});
            QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
            QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("wayland-token-1"));
            QVERIFY(second.waitForFinished(20000));

            struct Case {
                QVariantMap platformData;
                QString token;
            };
            // A startup id alone is used as the token, giving "x11-id". With both keys present
            // activation-token wins, giving "w". The number 7 is not a string and gives an empty
            // token, as does an empty map.
            const Case cases[] = {
                {{{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")}}, QStringLiteral("x11-id")},
                {{{QStringLiteral("activation-token"), QStringLiteral("w")},
                  {QStringLiteral("desktop-startup-id"), QStringLiteral("x")}},
                 QStringLiteral("w")},
                {{{QStringLiteral("activation-token"), 7}}, QString()},
                {{}, QString()},
            };
            // A second connection, so the call comes from a different bus client than the one that
            // owns the name.
            QDBusConnection caller = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("single-3b"));
            for (const Case& c : cases) {
                // Emptied for each case, so that a count of 1 and the entry at index 0 belong to
                // this call.
                activated.clear();
                auto call = QDBusMessage::createMethodCall(QString::fromLatin1(orvane::applicationID()),
                                                           QString::fromLatin1(SingleInstance::kObjectPath),
                                                           QString::fromLatin1(SingleInstance::kInterface),
                                                           QStringLiteral("Activate"));
                call << c.platformData;
                // Answered by this thread's event loop, so not waited on here.
                QVERIFY(caller.send(call));
                QTRY_COMPARE(activated.count(), 1);
                QCOMPARE(activated.at(0).at(0).toString(), c.token);
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("single-3b"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("single-3"));

        {
            // The variable is read on both sides of the closing brace: it holds the token while
            // the object lives and is unset once it is gone.
            const orvane::LentActivationToken lent(QStringLiteral("lent"));
            QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("lent"));
        }
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
    }

    // Two real processes: the first keeps running, the second leaves at once.
    void twoProcessesOnOneBus() {
        PrivateBus privateBus;
        QVERIFY(!privateBus.address().isEmpty());
        QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("single-2"));
        QTemporaryDir home;
        QProcess first;
        first.setProcessEnvironment(orvane::testing::orvaneEnvironment(home.path(), privateBus.address()));
        first.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(first.waitForStarted(10000));
        // A started process may not own the name yet. A second one launched too early could take
        // the name itself, and the roles would be swapped.
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(bus), 20000);

        QProcess second;
        second.setProcessEnvironment(orvane::testing::orvaneEnvironment(home.path(), privateBus.address()));
        second.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(second.waitForFinished(20000));
        // 0 means the first answered over the bus; a start turned away by the data folder's lock
        // ends with 1, as the tests below show.
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        QDBusConnection::disconnectFromBus(QStringLiteral("single-2"));
    }

    // Without a bus the data folder's lock still lets one process run: the
    // second says another runs and leaves; the lock goes with the first.
    void theDataFolderLockHoldsWithoutABus() {
        QTemporaryDir home;
        // Both processes get the same home and an address without a bus, which leaves the file
        // lock to decide between them.
        const auto environment =
            orvane::testing::orvaneEnvironment(home.path(), orvane::testing::noBusAddress(home.path()));
        const QString lockFile = home.path() + QStringLiteral("/data/Orvane/instance.lock");
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(lockedElsewhere(lockFile), 20000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(second.waitForFinished(20000));
        // The second can't ask the first to come forward here, so it reports failure and says why
        // on standard error.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(second.readAllStandardError().contains("Another Orvane is already running."), "no word of the other");
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        // Asked once, without retrying: the first has already exited, and its lock went with its
        // descriptors.
        QVERIFY(!lockedElsewhere(lockFile));
    }

    // A first instance too frozen to answer on the bus still holds the lock:
    // the second gives up waiting and leaves rather than run beside it.
    void aFrozenFirstInstanceStillHoldsTheDataFolder() {
        PrivateBus privateBus;
        QVERIFY(!privateBus.address().isEmpty());
        QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("single-frozen"));
        QTemporaryDir home;
        const auto environment = orvane::testing::orvaneEnvironment(home.path(), privateBus.address());
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(bus), 20000);
        // Name and lock are both awaited before the stop. A stopped process keeps its bus
        // connection and open files, so it goes on holding the two.
        QTRY_VERIFY_WITH_TIMEOUT(lockedElsewhere(home.path() + QStringLiteral("/data/Orvane/instance.lock")), 20000);
        ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(ORVANE_BINARY), {});
        // Only stored here and checked after SIGCONT, because a failing QVERIFY leaves the slot at
        // once and the first would stay stopped. The 40 seconds must cover the second's own wait
        // for an answer.
        const bool finished = second.waitForFinished(40000);
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        QVERIFY(finished);
        QCOMPARE(second.exitCode(), 1);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        QDBusConnection::disconnectFromBus(QStringLiteral("single-frozen"));
    }

    // No bus to reach: the process runs on its own.
    void withoutABusItRunsAlone() {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(
            orvane::testing::orvaneEnvironment(home.path(), orvane::testing::noBusAddress(home.path())));
        p.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(p.waitForStarted(10000));
        // False is the good result: after two seconds the process is still running.
        QVERIFY(!p.waitForFinished(2000));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);

        SingleInstance alone;
        // connectToBus() returns a connection that isn't connected instead of failing, and start()
        // must answer that with the role alone.
        QCOMPARE(alone.start(QDBusConnection::connectToBus(orvane::testing::noBusAddress(home.path()),
                                                            QStringLiteral("single-none"))),
                 SingleInstance::Role::alone);
        QDBusConnection::disconnectFromBus(QStringLiteral("single-none"));
    }
};

ORVANE_APP_TEST(SingleInstanceTest);
#include "single_instance_test.moc"
