/*
 * Runs UpdateService against a loopback HTTP server that plays the update site, with its settings
 * in a temporary folder. Each case stores the settings and sets the server's answer first, then
 * starts the service; the server can answer only while a wait runs the event loop. What happened
 * is read back from the server's request lists, the stored lastSeenVersion, the URLs caught in
 * place of a browser and the service's own state.
 */
#include "app/net/update_service.hpp"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/settings_store.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;

namespace {

// The service gets a reference to settings and a callback that captures this, so declare a Rig
// before the service it starts and don't move it. Members are destroyed in reverse order: the
// store goes before its folder.
struct Rig {
    QTemporaryDir dir;
    testing::LoopbackHttpServer server;
    std::unique_ptr<SettingsStore> settings =
        std::make_unique<SettingsStore>(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    std::vector<QUrl> opened;

    QString feed() const { return server.base().toString() + QStringLiteral("/updates/appcast.xml"); }
    // Sits beside the feed under the same base. The service is told only the feed's address, so a
    // match with this shows that it derived the page's address from it.
    QString notes(const char* version) const {
        return server.base().toString() + QStringLiteral("/updates/releases/%1/index.html").arg(QLatin1String(version));
    }
    std::unique_ptr<UpdateService> start(bool withFeed = true) {
        UpdateService::Options options;
        options.currentVersion = QStringLiteral("1.4.0");
        if (withFeed) settings->setValue(QString::fromLatin1(UpdateService::feedKey), feed());
        options.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        options.probeTimeLimit = std::chrono::milliseconds(2000);
        options.feedTimeLimit = std::chrono::milliseconds(2000);
        return std::make_unique<UpdateService>(*settings, std::move(options));
    }
    std::optional<QString> lastSeen() const { return settings->stringValue(QStringLiteral("lastSeenVersion")); }
};

}  // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT
private slots:
    // No stored version, the same version, no feed: nothing is asked.
    void theNotesAreAskedOnlyAfterAVersionChange() {
        {
            Rig rig;
            // The feed request would count in requests() too, so automatic checks are off where
            // only the notes probe is of interest.
            rig.settings->setValue(QString::fromLatin1(UpdateService::automaticChecksKey), false);
            auto service = rig.start();
            QTRY_COMPARE(rig.lastSeen(), std::optional<QString>(QStringLiteral("1.4.0")));
            // That no request comes can't be polled for, so the test gives one time to arrive.
            QTest::qWait(100);
            QCOMPARE(rig.server.requests(), 0);
            QVERIFY(!service->whatsNew());
        }
        {
            Rig rig;
            rig.settings->setValue(QString::fromLatin1(UpdateService::automaticChecksKey), false);
            rig.settings->setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("1.4.0"));
            auto service = rig.start();
            QTest::qWait(100);
            QCOMPARE(rig.server.requests(), 0);
        }
        {
            Rig rig;
            // 1.3.0 against the running 1.4.0 is a change, but without a feed there is nowhere to
            // ask; the old version stays stored.
            rig.settings->setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("1.3.0"));
            auto service = rig.start(false);
            QTest::qWait(100);
            QCOMPARE(rig.server.requests(), 0);
            QCOMPARE(rig.lastSeen(), std::optional<QString>(QStringLiteral("1.3.0")));
            QVERIFY(!service->canCheckForUpdates());
        }
    }

    // 200 offers the page, a missing page is seen for good, trouble on the
    // server or no answer asks again at the next start.
    void theProbeDecides() {
        // lastSeen is what must be stored once the answer is in and before markSeen: 1.4.0 only
        // for the 404. The silent row's 200 is never sent.
        const struct {
            int status;
            bool silent;
            bool offered;
            const char* lastSeen;
        } cases[] = {
            {200, false, true, "1.3.0"}, {404, false, false, "1.4.0"}, {500, false, false, "1.3.0"},
            {429, false, false, "1.3.0"}, {200, true, false, "1.3.0"},
        };
        for (const auto& c : cases) {
            Rig rig;
            rig.settings->setValue(QString::fromLatin1(UpdateService::automaticChecksKey), false);
            rig.settings->setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("1.3.0"));
            rig.server.status = c.status;
            rig.server.silent = c.silent;
            auto service = rig.start();
            // Connected before the event loop runs again, so an offer made on the server's answer
            // is counted.
            QSignalSpy offered(service.get(), &UpdateService::whatsNewChanged);
            QTRY_COMPARE(rig.server.requests(), 1);
            QCOMPARE(rig.server.methods.value(0), QByteArray("HEAD"));
            QCOMPARE(rig.server.paths.value(0), QStringLiteral("/updates/releases/1.4.0/index.html"));
            QVERIFY(rig.server.heads.value(0).toLower().contains("cache-control: no-cache"));
            // Where nothing may change, the checks below would pass at once, so a wrong change
            // first gets time to show; the silent case has to outlast the 2000 ms limit.
            QTest::qWait(c.silent ? 2300 : 300);
            QTRY_COMPARE(service->whatsNew().has_value(), c.offered);
            QTRY_COMPARE(rig.lastSeen(), std::optional<QString>(QString::fromLatin1(c.lastSeen)));
            if (c.offered) {
                QCOMPARE(offered.count(), 1);
                QCOMPARE(*service->whatsNew(), (WhatsNewPage{QStringLiteral("1.4.0"), QUrl(rig.notes("1.4.0"))}));
            }
            QCOMPARE(rig.lastSeen(), std::optional<QString>(QString::fromLatin1(c.lastSeen)));
            if (c.offered) {
                service->markSeen();
                service->clearWhatsNew();
                QCOMPARE(rig.lastSeen(), std::optional<QString>(QStringLiteral("1.4.0")));
                QVERIFY(!service->whatsNew());
            }
        }
    }

    // The automatic check at start publishes a newer version; one by hand
    // also opens its notes. No check runs beside another.
    void theFeedTellsOfANewerVersion() {
        Rig rig;
        // Same as the running version, so no notes are probed and the feed is the only request.
        rig.settings->setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("1.4.0"));
        rig.server.body = R"({"version": "1.5.0"})";
        auto service = rig.start();
        QTRY_COMPARE(service->availableVersion(), std::optional<QString>(QStringLiteral("1.5.0")));
        QCOMPARE(rig.server.paths, QStringList{QStringLiteral("/updates/appcast.xml")});
        QVERIFY(rig.opened.empty());
        QVERIFY(service->canCheckForUpdates());

        // Made after the automatic check, so it counts only the check by hand: once when it
        // begins, once when it ends.
        QSignalSpy can(service.get(), &UpdateService::canCheckForUpdatesChanged);
        service->checkForUpdates();
        QVERIFY(!service->canCheckForUpdates());
        service->checkForUpdates();  // while one reads: nothing more
        QTRY_COMPARE(rig.opened.size(), std::size_t{1});
        QCOMPARE(rig.opened[0], QUrl(rig.notes("1.5.0")));
        QCOMPARE(rig.server.requests(), 2);
        QVERIFY(service->canCheckForUpdates());
        QCOMPARE(can.count(), 2);

        // Not newer, or not a version: nothing opens.
        for (const QByteArray& body : {QByteArray(R"({"version": "1.4.0"})"), QByteArray(R"({"version": "1.6/../x"})"),
                                      QByteArray("<rss/>")}) {
            rig.server.body = body;
            service->checkForUpdates();
            // False from the call until the answer is dealt with, as checked above, so this waits
            // for the check's end.
            QTRY_VERIFY(service->canCheckForUpdates());
        }
        // Still the 1.5.0 page from before: 1.4.0 equals the running version, and the other bodies
        // give no usable version.
        QCOMPARE(rig.opened.size(), std::size_t{1});
    }

    void theSwitchSetsChecksAndDownloads() {
        Rig rig;
        rig.settings->setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("1.4.0"));
        rig.settings->setValue(QString::fromLatin1(UpdateService::automaticChecksKey), false);
        auto service = rig.start();
        QTest::qWait(100);
        QCOMPARE(rig.server.requests(), 0);  // off: no check at start
        QVERIFY(!service->automaticallyChecksForUpdates());
        QSignalSpy changed(service.get(), &UpdateService::automaticallyChecksForUpdatesChanged);
        service->setAutomaticallyChecksForUpdates(true);
        // The names are spelled out, so a change to what is stored on disk shows here; one call
        // sets both switches.
        QCOMPARE(rig.settings->boolValue(QStringLiteral("updates.automaticChecks")), std::optional<bool>(true));
        QCOMPARE(rig.settings->boolValue(QStringLiteral("updates.automaticDownloads")), std::optional<bool>(true));
        QVERIFY(service->automaticallyChecksForUpdates());
        QCOMPARE(changed.count(), 1);
        service->setAutomaticallyChecksForUpdates(false);
        QCOMPARE(rig.settings->boolValue(QStringLiteral("updates.automaticDownloads")), std::optional<bool>(false));
        // Only the check switch is read.
        rig.settings->setValue(QStringLiteral("updates.automaticDownloads"), true);
        QVERIFY(!service->automaticallyChecksForUpdates());
    }
};

ORVANE_APP_TEST(UpdateServiceTest);
#include "update_service_test.moc"
