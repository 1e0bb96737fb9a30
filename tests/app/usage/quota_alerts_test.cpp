// Quota alerts end to end: the quota service reads windows from a loopback
// usage endpoint and the notifier posts to a notification server written
// here, on a private bus this test starts.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/usage/quota_service.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/fake_notification_server.hpp"
#include "tests/app/private_bus.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/test_files.hpp"

namespace {

// A usage answer with the session window at `percent`, resetting at `resetsAt`.
QByteArray usage(double percent, const char* resetsAt) {
    return "{\"five_hour\":{\"utilization\":" + QByteArray::number(percent) + ",\"resets_at\":" + resetsAt +
           "},\"seven_day\":{\"utilization\":10,\"resets_at\":null}}";
}

}  // namespace

class QuotaAlertsTest : public QObject {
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
        QDBusConnection::disconnectFromBus(QStringLiteral("quota-alerts-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("quota-alerts-client"));
        bus_.stop();
    }

    void oneAlertPerPeriodAndThreshold() {
        orvane::testing::FakeNotificationServer server(
            QDBusConnection::connectToBus(address_, QStringLiteral("quota-alerts-server")),
            {QStringLiteral("actions"), QStringLiteral("body")});
        const auto summaries = [&server] {
            QStringList out;
            for (const auto& call : server.notifies) out << call.summary;
            return out;
        };
        QVERIFY(server.start());
        orvane::SettingsStore settings(dir_.filePath(QStringLiteral("config/settings.json")).toStdString());
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        orvane::NotificationClient client(QDBusConnection::connectToBus(address_, QStringLiteral("quota-alerts-client")));
        QVERIFY(client.available());
        orvane::Notifier notifier(settings, client);

        const QString home = dir_.filePath(QStringLiteral("home"));
        orvane::testing::writeFile(home + QStringLiteral("/.claude/.credentials.json"),
                                   "{\"claudeAiOauth\":{\"accessToken\":\"t\"}}");
        orvane::testing::LoopbackHttpServer endpoint;
        double clock = 1750000000.0;  // 2025-06-15T15:06:40Z
        orvane::QuotaServiceOptions options;
        options.apiBase = endpoint.base();
        options.home = home.toStdString();
        options.now = [&clock] { return orvane::dateFromSeconds(clock); };
        notifier.setClock(options.now);
        orvane::QuotaService quota(settings, options);
        quota.setAlertHandler([&](const orvane::QuotaWindow& w, int threshold) { notifier.notifyQuota(w, threshold); });

        auto refreshWith = [&](const QByteArray& body) {
            endpoint.body = body;
            clock += 20;
            quota.refreshIfDue(orvane::QuotaService::Urgency::manual);
            QVERIFY(quota.refreshing());
            QTRY_VERIFY(!quota.refreshing());
        };
        const QString crossed = QStringLiteral("Claude Code · Session (5 h): 75% of quota crossed");
        const QString exhausted = QStringLiteral("Claude Code · Session (5 h): quota almost exhausted");

        refreshWith(usage(89.9, "\"2025-06-15T18:00:00Z\""));
        QTRY_COMPARE(summaries(), QStringList{crossed});
        QCOMPARE(settings.doubleValue(QStringLiteral("quota.alerted.claude.session.75")),
                 std::optional(1749999600.0 + 3 * 3600));
        // The same period: nothing more, even with a reset time that moved a little.
        refreshWith(usage(89, "\"2025-06-15T18:00:00Z\""));
        refreshWith(usage(89, "\"2025-06-15T18:00:40Z\""));
        // 90 %: its own alert; then a new period re-arms 75.
        refreshWith(usage(95, "\"2025-06-15T18:00:00Z\""));
        QTRY_COMPARE(summaries().size(), 2);
        refreshWith(usage(80, "\"2025-06-15T23:00:00Z\""));
        QTRY_COMPARE(summaries(), (QStringList{crossed, exhausted, crossed}));
        // Without a reset time a window never alerts.
        refreshWith(usage(99, "null"));
        // A marker: once the server saw the next post, every earlier one had come.
        notifier.sendTest();
        QTRY_COMPARE(summaries().size(), 4);
        QCOMPARE(summaries().last(), QStringLiteral("Everything works"));
    }
};

ORVANE_APP_TEST(QuotaAlertsTest);
#include "quota_alerts_test.moc"
