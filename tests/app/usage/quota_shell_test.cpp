// The quota service as the shell owns it: the windows it restores and reads
// are published to the shell's live value, the quota panel is registered,
// and the store's sessions reach its windows and its gate.
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/platform/settings_store.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/main_window.hpp"
#include "app/usage/quota_view.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

namespace {
// The two payloads differ in nothing but the utilization, so 42 means a value restored from
// settings and 77 one read from the endpoint.
const QByteArray kStored = R"({"five_hour":{"utilization":42,"resets_at":null}})";
const QByteArray kFresh = R"({"five_hour":{"utilization":77,"resets_at":null}})";
}  // namespace

class QuotaShellTest : public QObject {
    Q_OBJECT
    std::optional<orvane::testing::TemporaryHome> home_;

    QString path(const char* name) const { return home_->path(name); }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }

    void windowsArePublishedAndSessionsReachTheService() {
        testing::LoopbackHttpServer endpoint;
        endpoint.body = kFresh;
        testing::writeFile(path("home") + QStringLiteral("/.claude/.credentials.json"),
                           "{\"claudeAiOauth\":{\"accessToken\":\"t\"}}");
        // A fixed clock. The stored reading is dated 60 s before it, and no later step of the test
        // moves it.
        const double now = 1750000000.0;
        auto settings = std::make_shared<SettingsStore>(path("config/Orvane/settings.json").toStdString());
        // Seeded before the shell is built: 42 is expected right after its constructor, with no
        // refresh in between.
        settings->setValue(QStringLiteral("quota.claude.lastPayload"), QString::fromUtf8(kStored));
        settings->setValue(QStringLiteral("quota.claude.lastPayloadAt"), now - 60);

        MainWindow window;
        AppShellOptions options;
        options.environment = home_->environment();
        options.quitApplication = [] {};
        options.useTray = false;
        options.startAgentConfig = false;
        options.startServers = false;
        options.settings = settings;
        options.quotaOptions.apiBase = endpoint.base();
        options.quotaOptions.home = path("home").toStdString();
        options.quotaOptions.now = [now] { return dateFromSeconds(now); };
        AppShell shell(window, std::move(options));
        QVERIFY(shell.quota());
        QCOMPARE(shell.quotaWindows().windows().size(), std::size_t{1});
        QCOMPARE(shell.quotaWindows().windows()[0].percent, 42.0);

        AppStoreServices services;
        services.sessionInputs = [this] { return testing::testSessionInputs(path("home")); };
        services.captureLoginEnvironment = false;
        services.followApplicationState = false;
        // This fills in quotaWindows and refreshQuota, so it has to come before the store is
        // constructed from the same services. The test then calls those two through its own copy,
        // as a session would.
        shell.addStoreServices(services);
        QVERIFY(services.quotaWindows && services.refreshQuota);
        AppStore store(services);
        shell.attach(store);
        QVERIFY(window.panels().has(AppStore::Panel::quota));
        // A null parent leaves the unique_ptr as the sole owner of the panel.
        std::unique_ptr<QWidget> panel(window.panels().create(AppStore::Panel::quota, nullptr));
        QVERIFY(qobject_cast<QuotaView*>(panel.get()));

        // A session's tick asks; the answer reaches the live value and the sessions.
        services.refreshQuota();
        QVERIFY(shell.quota()->refreshing());
        // The refresh has started but its answer arrives through the event loop, hence the
        // polling. The stored 42 stays in place until then.
        QTRY_COMPARE(shell.quotaWindows().windows()[0].percent, 77.0);
        QCOMPARE(services.quotaWindows()[0].percent, 77.0);
        QCOMPARE(endpoint.requests(), 1);
        // The gate holds the next tick back.
        services.refreshQuota();
        // A started refresh reports refreshing at once, as after the first call, so false here
        // means none began. The clock has not moved since the first attempt.
        QVERIFY(!shell.quota()->refreshing());
        // The panel goes while the store and the service still exist. Detaching follows, because
        // the store, declared after the shell, is destroyed before it.
        panel.reset();
        shell.detach();
    }
};

ORVANE_APP_TEST(QuotaShellTest);
#include "quota_shell_test.moc"
