/*
 * Drives UsagePing against an HTTP server on loopback, with a clock, counts and machine details
 * set by the test. A test changes the fields of a Rig, calls attempt(), then reads the posted JSON
 * and the stored settings. An accepted report turns the current totals into the baseline, so the
 * next one holds only the growth, and no other goes out on that UTC day. A report that is refused,
 * unanswered or switched off must leave the baseline as it was.
 */
#include "app/shell/usage_ping.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/application_identity.hpp"
#include "app/platform/settings_store.hpp"
#include "app/store/usage_counters.hpp"
#include "core/foundation/uuid.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;

namespace {

// Member order matters: settings needs the path from dir, counters needs settings, and ping comes
// last so that it is destroyed before the things it uses. The callbacks capture this, so a Rig has
// to stay where it was built.
struct Rig {
    QTemporaryDir dir;
    testing::LoopbackHttpServer server;
    SettingsStore settings{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    // This is 04:30 in UTC, so a day reckoned five hours behind would be one too early.
    double clock = 1'769'920'200;  // 2026-01-31T23:30-05:00, 2026-02-01 in UTC
    bool active = true;
    UsageCounts sessions = {{"claude", 5}, {"codex", 1}};
    std::optional<double> hours;
    UsageCounters counters{settings, {[this] { return dateFromSeconds(clock); }, [this] { return active; }}};
    std::unique_ptr<UsagePing> ping;

    // Long enough for a loaded machine to answer on loopback.
    explicit Rig(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        settings.setValue(QStringLiteral("telemetry.endpoint"), server.base().toString());
        UsagePingSources sources;
        // The sources read the fields when they are called, so a test can change sessions or hours
        // between two reports.
        sources.sessionCounts = [this] { return sessions; };
        sources.projectCount = [] { return std::int64_t{3}; };
        sources.agentHours = [this] { return hours; };
        UsagePingOptions options;
        options.now = [this] { return dateFromSeconds(clock); };
        options.machine = [] { return PingMachine{"6.1", "Ryzen 7", 8, "de_DE"}; };
        options.timeLimit = limit;
        ping = std::make_unique<UsagePing>(settings, counters, sources, options);
    }
    // Sends if due and waits for the answer, when one went out.
    bool attempt() {
        // True means that exactly one request arrived and the ping ended. The HTTP status plays no
        // part, so a 500 or a silent server also counts as an attempt.
        const int before = server.requests();
        ping->sendPingIfDue();
        if (!ping->inFlight()) return false;
        QSignalSpy ended(ping.get(), &UsagePing::pingEnded);
        // Has to outlast the ping's own time limit, which is why the tests with a silent server
        // pass a shorter one.
        if (!ended.wait(5000)) return false;
        return server.requests() == before + 1;
    }
    // With no body received the index is -1, for which value() gives an empty array and so an
    // empty object.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.bodies.value(server.bodies.size() - 1)).object(); }
};

}  // namespace

class UsagePingTest : public QObject {
    Q_OBJECT
private slots:
    void oneReportWithExactlyTheMembers() {
        Rig rig;
        rig.settings.setValue(QStringLiteral("telemetry.sentCounts"), QVariant());  // ignored: not an object
        // Three claude sessions count as already reported and no codex ones, so totals of 5 and 1
        // are sent as 5 - 3 = 2 and 1 - 0 = 1.
        rig.settings.setIntegerObject(QStringLiteral("telemetry.sentCounts"), {{"claude", 3}});
        rig.counters.startUsageTracking();
        rig.counters.recordFeatureUse("settings");
        // The session began 102.5 seconds ago. The report carries 102, but the stored baseline
        // keeps 102.5, so the half second isn't lost to later reports.
        rig.counters.recordSessionSeconds(SessionKind::claude, dateFromSeconds(rig.clock - 102.5));
        rig.counters.recordPeaks(2, 3, 4);
        // Tracking started at the old time, which makes 40.7 active seconds, sent as 40. The
        // installation time must remain the old one.
        rig.clock += 40.7;
        rig.hours = 3.14159;
        QVERIFY(rig.attempt());
        QCOMPARE(rig.server.methods, QList<QByteArray>{"POST"});
        QCOMPARE(rig.server.paths, QStringList{QStringLiteral("/api/ping")});
        QVERIFY(rig.server.heads.value(0).toLower().contains("content-type: application/json"));
        const QJsonObject body = rig.lastBody();
        QStringList members = body.keys();
        members.sort();
        // Comparing the whole sorted list also catches a member that was added, not just one that
        // is missing.
        QCOMPARE(members, QStringList({"activeSec", "agentHours", "cores", "cpu", "features", "fp", "installedAt",
                                       "launches", "locale", "os", "peaks", "projects", "sessionSec", "sessions", "v"}));
        QCOMPARE(body.value("sessions").toObject(), QJsonObject({{"claude", 2}, {"codex", 1}}));
        QCOMPARE(body.value("sessionSec").toObject(), QJsonObject({{"claude", 102}}));
        QCOMPARE(body.value("features").toObject(), QJsonObject({{"settings", 1}}));
        QCOMPARE(body.value("activeSec").toInt(), 40);
        QCOMPARE(body.value("launches").toInt(), 1);
        QCOMPARE(body.value("peaks").toObject(), QJsonObject({{"projects", 2}, {"sessions", 3}, {"panes", 4}}));
        QCOMPARE(body.value("projects").toInt(), 3);
        QCOMPARE(body.value("agentHours").toDouble(), 3.14);
        QCOMPARE(body.value("v").toString(), QString::fromLatin1(applicationVersion()));
        QCOMPARE(body.value("os").toString(), QStringLiteral("6.1"));
        QCOMPARE(body.value("cpu").toString(), QStringLiteral("Ryzen 7"));
        QCOMPARE(body.value("locale").toString(), QStringLiteral("de_DE"));
        QCOMPARE(body.value("installedAt").toInteger(), qint64{1'769'920'200});
        // A random id, made once and kept.
        const QString fp = body.value("fp").toString();
        QVERIFY(Uuid::fromString(fp.toStdString()));
        QCOMPARE(rig.settings.stringValue(QStringLiteral("telemetry.installID")), std::optional<QString>(fp));

        // Accepted: the exact totals are the new baseline, and the day is done.
        QCOMPARE(rig.settings.stringValue(QStringLiteral("telemetry.lastDay")),
                 std::optional<QString>(QStringLiteral("2026-02-01")));
        QCOMPARE(rig.settings.numberObject(QStringLiteral("telemetry.sentSessionSeconds")),
                 std::optional<UsageSeconds>(UsageSeconds{{"claude", 102.5}}));
        // Near 1.77 billion, neighbouring doubles lie about 2.4e-7 apart, so adding 40.7 to the
        // clock and subtracting again isn't exact. The 102.5 above needs no tolerance, as halves
        // are exact.
        QVERIFY(qAbs(rig.settings.doubleValue(QStringLiteral("telemetry.sentActive")).value_or(0) - 40.7) < 1e-3);
        QCOMPARE(rig.settings.integerObject(QStringLiteral("telemetry.sentCounts")),
                 std::optional<UsageCounts>(rig.sessions));
        // Still the same UTC day, so no request starts and attempt() returns false.
        QVERIFY(!rig.attempt());
        QCOMPARE(rig.server.requests(), 1);

        // The next UTC day reports only what grew.
        rig.clock += 86'400;
        rig.sessions["claude"] = 6;
        rig.hours = 0.0;
        QVERIFY(rig.attempt());
        const QJsonObject next = rig.lastBody();
        // claude grew from 5 to 6 and is sent as 1; codex stayed at 1 and is left out. Agent hours
        // of zero are left out as well, while launches stay in as 0.
        QCOMPARE(next.value("sessions").toObject(), QJsonObject({{"claude", 1}}));
        QCOMPARE(next.value("features").toObject(), QJsonObject());
        QCOMPARE(next.value("launches").toInt(), 0);
        QVERIFY(!next.contains("agentHours"));
    }

    // A refusal or no answer stores nothing; the next try sends again, with
    // what grew meanwhile.
    void aFailedReportIsSentAgain() {
        Rig rig(std::chrono::milliseconds(2000));
        rig.counters.startUsageTracking();
        rig.server.status = 500;
        QVERIFY(rig.attempt());
        QVERIFY(!rig.settings.contains(QStringLiteral("telemetry.lastDay")));
        QVERIFY(!rig.settings.contains(QStringLiteral("telemetry.sentCounts")));
        rig.server.silent = true;
        // The request arrives but gets no answer, so the ping ends at its limit of two seconds,
        // within the five that attempt() waits.
        QVERIFY(rig.attempt());
        QVERIFY(!rig.settings.contains(QStringLiteral("telemetry.lastDay")));
        rig.server.silent = false;
        rig.server.status = 200;
        rig.counters.recordFeatureUse("palette");
        QVERIFY(rig.attempt());
        QCOMPARE(rig.lastBody().value("features").toObject(), QJsonObject({{"palette", 1}}));
        // The launch was in both failed reports but never accepted, so it is still owed, along
        // with the feature used since.
        QCOMPARE(rig.lastBody().value("launches").toInt(), 1);
        QVERIFY(rig.settings.contains(QStringLiteral("telemetry.lastDay")));
    }

    void noSecondReportWhileOneIsUnderWay() {
        Rig rig(std::chrono::milliseconds(1000));
        rig.server.silent = true;
        rig.ping->sendPingIfDue();
        // The silent server keeps the first report in flight, so this call must do nothing; the
        // count is read after the first has ended.
        rig.ping->sendPingIfDue();
        QSignalSpy ended(rig.ping.get(), &UsagePing::pingEnded);
        QVERIFY(ended.wait(5000));
        QCOMPARE(rig.server.requests(), 1);
    }

    // Off, or no address: nothing is sent or written, and the active
    // stretch runs on. Anything but the Boolean false is on.
    void consentAndAddress() {
        {
            Rig rig;
            rig.counters.startUsageTracking();
            rig.settings.setValue(QStringLiteral("telemetry.enabled"), false);
            rig.clock += 60;
            rig.ping->startTelemetry();
            QVERIFY(!rig.ping->inFlight());
            // Gives a request sent by mistake time to arrive before the count is read.
            QTest::qWait(50);
            QCOMPARE(rig.server.requests(), 0);
            QVERIFY(!rig.settings.contains(QStringLiteral("usage.activeSeconds")));
            QVERIFY(!rig.settings.contains(QStringLiteral("telemetry.installID")));
            rig.settings.setValue(QStringLiteral("telemetry.enabled"), QStringLiteral("no"));
            QVERIFY(rig.attempt());
            // The minute that passed while reports were off is still counted once they are on.
            QCOMPARE(rig.lastBody().value("activeSec").toInt(), 60);
        }
        {
            Rig rig;
            rig.settings.remove(QStringLiteral("telemetry.endpoint"));
            QVERIFY(rig.ping->address().isEmpty());
            rig.ping->sendPingIfDue();
            QVERIFY(!rig.ping->inFlight());
            // Only the address is asked for here and nothing is sent. The slash at the end of the
            // base isn't doubled.
            rig.settings.setValue(QStringLiteral("telemetry.endpoint"), QStringLiteral("https://example.org/base/"));
            QCOMPARE(rig.ping->address(), QUrl(QStringLiteral("https://example.org/base/api/ping")));
        }
    }
};

ORVANE_APP_TEST(UsagePingTest);
#include "usage_ping_test.moc"
