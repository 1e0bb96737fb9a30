// The quota panel offscreen, fed by a real quota service (a loopback usage
// endpoint, a temporary home, a fake clock): which cards, notes and lines it
// shows for what the service knows, the gauge rows' texts and fills, where
// its buttons lead and when it asks for a refresh.
#include "app/usage/quota_view.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <memory>

#include "app/platform/settings_store.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/usage/quota_gauge_row.hpp"
#include "app/usage/quota_service.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

namespace {

using orvane::AppStore;
using orvane::QuotaGaugeRow;
using orvane::QuotaService;
using orvane::QuotaView;
using orvane::QuotaWindow;
using orvane::SessionKind;
using Urgency = orvane::QuotaService::Urgency;

// Amounts come in minor units: with decimal_places 2, 1250 used credits show as $12.50 and a limit
// of 5000 as $50. The weekly window has no reset time.
const QByteArray kUsage =
    R"({"five_hour":{"utilization":42,"resets_at":"2025-06-15T18:00:00Z"},"seven_day":{"utilization":80,"resets_at":null},)"
    R"("extra_usage":{"is_enabled":true,"used_credits":1250,"monthly_limit":5000,"currency":"USD","decimal_places":2}})";
const QByteArray kCredential = R"({"claudeAiOauth":{"accessToken":"t","subscriptionType":"max"}})";

// Builds one line of a Codex session file. The timestamp is spliced in as given, and the plain
// "\n" literal joins the raw one to end the line.
QByteArray rollout(const QByteArray& at) {
    return R"({"timestamp":")" + at +
           R"(","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":30,"window_minutes":300},"plan_type":"plus"}}})" "\n";
}

}  // namespace

// Each test gets its own server, settings, store and service from init(). The temporary home lives
// for the whole run, but its home folder is emptied before each test.
class QuotaViewTest : public QObject {
    Q_OBJECT
private:
    std::optional<orvane::testing::TemporaryHome> home_;
    std::unique_ptr<orvane::testing::LoopbackHttpServer> server_;
    std::unique_ptr<orvane::SettingsStore> settings_;
    std::unique_ptr<AppStore> store_;
    std::unique_ptr<QuotaService> quota_;
    // Read through operator[] whenever the view asks, so a kind that is not listed counts as not
    // connected. Tests change it before they make the view.
    std::map<SessionKind, bool> connected_;
    // The service's clock, moved by hand alone. Real time passing in a test does not bring a
    // throttled refresh any nearer.
    double clock_ = 1750000000.0;  // 2025-06-15T15:06:40Z

    QString path(const char* name) const { return home_->path(name); }

    // Needs server_ and settings_ in place. A test can call it again to get a service that starts
    // afresh from whatever the settings hold by then.
    void makeService() {
        orvane::QuotaServiceOptions options;
        options.apiBase = server_->base();
        options.home = path("home").toStdString();
        options.now = [this] { return orvane::dateFromSeconds(clock_); };
        options.zone = [] { return orvane::TimeZone::utc(); };
        // Short enough for a fetch the server leaves unanswered to end well within the 5 s a QTRY
        // check waits by default.
        options.fetchTimeLimit = std::chrono::milliseconds(300);
        quota_ = std::make_unique<QuotaService>(*settings_, options);
    }

    // The default interval of 60 s outlasts a test, so the tick stays out of the way unless a
    // shorter one is passed. Tests keep the view in a local, which is gone before cleanup() resets
    // the service and the store under it.
    std::unique_ptr<QuotaView> makeView(std::chrono::milliseconds interval = std::chrono::milliseconds(60000)) {
        orvane::QuotaViewSources sources;
        sources.isConnected = [this](SessionKind kind) { return connected_[kind]; };
        sources.refreshInterval = interval;
        auto view = std::make_unique<QuotaView>(*store_, *quota_, sources);
        view->resize(800, 900);
        return view;
    }

    void refreshWith(int status, const QByteArray& body = kUsage) {
        server_->status = status;
        server_->body = body;
        // A manual refresh within 15 s of the last attempt starts nothing; 20 s steps past that.
        // Callers working out times must count these seconds.
        clock_ += 20;
        quota_->refreshIfDue(Urgency::manual);
        // Checked first, because a refresh that was held back would let the wait below pass at
        // once. A failure here returns from this helper, not from the calling test.
        QVERIFY(quota_->refreshing());
        QTRY_VERIFY(!quota_->refreshing());
    }

    // Searches all descendants and gives null when the name is absent, which the tests use to show
    // that something is not there. The view passed in must not be null, so nested calls rely on
    // the outer widget existing.
    static QWidget* child(const QWidget* view, const char* name) {
        return view->findChild<QWidget*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
        // The tests compare whole English texts, so the language must not depend on the machine.
        orvane::L10n::setLanguage(orvane::AppLanguage::en);
    }
    void cleanupTestCase() {
        home_.reset();
    }

    void init() {
        // Credentials and session files written by one test would otherwise feed the service of
        // the next.
        QDir(path("home")).removeRecursively();
        QVERIFY(QDir().mkpath(path("home")));
        // Tests leave the clock advanced, and several expected times are worked out from this
        // starting point.
        clock_ = 1750000000.0;
        server_ = std::make_unique<orvane::testing::LoopbackHttpServer>();
        server_->body = kUsage;
        settings_ = std::make_unique<orvane::SettingsStore>(path("config/quota-view.json").toStdString());
        QFile::remove(path("config/quota-view.json"));
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store_ = std::make_unique<AppStore>(s);
        connected_ = {{SessionKind::claude, true}, {SessionKind::codex, true}};
        makeService();
    }
    void cleanup() {
        // The service goes first since it was built on settings_, and the settings file is deleted
        // after the object that uses it is gone.
        quota_.reset();
        store_.reset();
        settings_.reset();
        QFile::remove(path("config/quota-view.json"));
    }

    void withNoAgentTheEmptyStateOffersBothLogins() {
        connected_ = {{SessionKind::claude, false}, {SessionKind::codex, false}};
        auto view = makeView();
        QCOMPARE(view->header()->titleLabel()->text(), QStringLiteral("Quotas"));
        QCOMPARE(view->findChild<QAbstractButton*>(QStringLiteral("quotaRefreshButton"))->toolTip(),
                 QStringLiteral("Refresh"));
        QCOMPARE(view->header()->subtitleLabel()->text(),
                 QStringLiteral("Official usage from Claude Code and Codex: 5-hour session and weekly windows."));
        QVERIFY(!child(view.get(), "claudeCard") && !child(view.get(), "codexCard"));
        QVERIFY(!child(view.get(), "quotaAlertNote"));
        QWidget* empty = child(view.get(), "quotaEmptyState");
        QVERIFY(empty);
        QStringList buttons;
        for (auto* b : empty->findChildren<QAbstractButton*>()) buttons << b->objectName();
        // Comparing the whole list checks the order as well as the absence of further buttons.
        QCOMPARE(buttons, (QStringList{"connect.claude", "connect.codex"}));
        // Without any project the login opens the launcher; the panel closes first.
        store_->setPanelShown(AppStore::Panel::quota, true);
        QTest::mouseClick(empty->findChild<QAbstractButton*>(QStringLiteral("connect.codex")), Qt::LeftButton);
        // The view stands alone here, without a main window, so the effect of the click is read
        // from the store's panel state.
        QVERIFY(!store_->isPanelShown(AppStore::Panel::quota));
        QVERIFY(store_->isPanelShown(AppStore::Panel::launcher));
    }

    void onlyCodexShowsItsCardAndTheAlertNote() {
        connected_[SessionKind::claude] = false;
        auto view = makeView();
        QCOMPARE(view->header()->subtitleLabel()->text(),
                 QStringLiteral("Official usage from Codex: 5-hour session and weekly windows."));
        QVERIFY(!child(view.get(), "claudeCard"));
        QWidget* codex = child(view.get(), "codexCard");
        QVERIFY(codex);
        QVERIFY(child(codex, "moon.zzz"));  // nothing read yet, no refresh running
        QWidget* alerts = child(view.get(), "quotaAlertNote");
        QVERIFY(alerts);
        QVERIFY(alerts->findChild<QLabel*>()->text().isEmpty());  // the bell
        QCOMPARE(alerts->findChildren<QLabel*>().at(1)->text(),
                 QStringLiteral("You'll get a notification when a window crosses 75%, then 90%. Alerts re-arm after each "
                                "reset."));
        QCOMPARE(qobject_cast<QAbstractButton*>(child(alerts, "openSettings"))->text(),
                 QStringLiteral("Notification settings"));
        // The settings button swaps this panel for the settings panel.
        store_->setPanelShown(AppStore::Panel::quota, true);
        QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("openSettings")), Qt::LeftButton);
        QVERIFY(!store_->isPanelShown(AppStore::Panel::quota));
        QVERIFY(store_->isPanelShown(AppStore::Panel::settings));
    }

    void theClaudeCardFollowsWhatTheServiceKnows() {
        auto view = makeView();
        QVERIFY(child(child(view.get(), "claudeCard"), "loadingRow"));  // never asked
        orvane::testing::writeFile(path("home") + QStringLiteral("/.claude/.credentials.json"), kCredential);
        refreshWith(200);
        // The card is looked up again after each refresh, so no check relies on a card from before
        // it surviving.
        QWidget* card = child(view.get(), "claudeCard");
        QVERIFY(child(card, "claude.session") && child(card, "claude.weekly"));
        QVERIFY(!child(card, "statusNote") && !child(card, "loadingRow"));
        QCOMPARE(qobject_cast<QLabel*>(child(card, "planBadge"))->text(), QStringLiteral("Max"));
        QCOMPARE(qobject_cast<QLabel*>(child(card, "extraUsage"))->text(),
                 QStringLiteral("Extra usage: $12.50 of $50 this month"));

        struct Case {
            int status;
            const char* icon;
            QColor tint;
            bool connect;
        };
        // An error, a throttle or a refusal over values still shown: the
        // values stay as they were presented, without a note.
        for (int status : {500, 429, 403}) {
            clock_ += 300;  // past any throttle
            // An empty body replaces the default payload. With the 20 s inside the helper, each
            // round comes 320 s after the one before.
            refreshWith(status, {});
            card = child(view.get(), "claudeCard");
            QVERIFY(child(card, "claude.session"));
            QVERIFY(!child(card, "statusNote"));
        }

        // Without values: red for an error, the connect note when signed out.
        view.reset();
        // With the payload, its time and the plan removed before the service is rebuilt, the new
        // one has no earlier values to fall back on. The old view is already gone, as it was made
        // on the old service.
        for (const char* key : {"quota.claude.lastPayload", "quota.claude.lastPayloadAt", "quota.claude.lastPlan"}) {
            settings_->remove(QString::fromLatin1(key));
        }
        makeService();
        view = makeView();
        // The refusal has to come last: the click after the loop needs the connect button, which
        // the 500 case does not show. The two attempts are 20 s apart, enough for a manual
        // refresh.
        for (const Case& c : {Case{500, "wifi.slash", orvane::qColor(orvane::Theme::red), false},
                              Case{403, "person.crop.circle.badge.questionmark", orvane::qColor(orvane::Theme::amber),
                                   true}}) {
            refreshWith(c.status, {});
            card = child(view.get(), "claudeCard");
            QVERIFY(!child(card, "claude.session"));
            QWidget* note = child(card, "statusNote");
            QVERIFY(note && child(note, c.icon));
            // A note without this property would yield an invalid colour, which equals neither
            // expected tint.
            QCOMPARE(note->property("tint").value<QColor>(), c.tint);
            QCOMPARE(child(note, "inlineConnect") != nullptr, c.connect);
        }
        store_->setPanelShown(AppStore::Panel::quota, true);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(child(view.get(), "inlineConnect")), Qt::LeftButton);
        QVERIFY(!store_->isPanelShown(AppStore::Panel::quota));
        QVERIFY(store_->isPanelShown(AppStore::Panel::launcher));
    }

    // A refresh with new values shows them in the same rows; a window that
    // goes away takes its row with it.
    void aRefreshKeepsTheRowsItCan() {
        orvane::testing::writeFile(path("home") + QStringLiteral("/.claude/.credentials.json"), kCredential);
        auto view = makeView();
        refreshWith(200);
        auto* session = view->findChild<QuotaGaugeRow*>(QStringLiteral("claude.session"));
        QVERIFY(session && session->percentLabel());
        QCOMPARE(session->percentLabel()->text(), QStringLiteral("42"));

        clock_ += 300;
        QByteArray fuller = kUsage;
        // Works on a copy of the payload and touches the session window alone; the weekly 80
        // stays.
        fuller.replace(R"("utilization":42)", R"("utilization":91)");
        refreshWith(200, fuller);
        // The same pointer, not just the same name: the existing row took the new value in place.
        QCOMPARE(view->findChild<QuotaGaugeRow*>(QStringLiteral("claude.session")), session);
        QCOMPARE(session->percentLabel()->text(), QStringLiteral("91"));
        QCOMPARE(session->percentLabel()->palette().color(QPalette::WindowText), orvane::qColor(orvane::Theme::red));
        QCOMPARE(session->bar()->percent(), 91.0);

        clock_ += 300;
        refreshWith(200, R"({"five_hour":{"utilization":10,"resets_at":"2025-06-15T18:00:00Z"}})");
        // The payload has no seven_day entry. Polling lets the row go on a later turn of the event
        // loop.
        QTRY_VERIFY(!view->findChild<QuotaGaugeRow*>(QStringLiteral("claude.weekly")));
        QCOMPARE(view->findChild<QuotaGaugeRow*>(QStringLiteral("claude.session"))->percentLabel()->text(),
                 QStringLiteral("10"));
    }

    void gaugeRowsShowPercentFillAndReset() {
        // Ten seconds before the fixture clock, so that a reset 30 s ahead falls exactly on
        // 15:07:00.
        const orvane::Date now = orvane::dateFromSeconds(clock_ - 10);  // 15:06:30
        auto at = [&](double seconds) { return now + std::chrono::duration<double>(seconds); };
        auto row = [&](double percent, std::optional<orvane::Date> resetsAt) {
            return std::make_unique<QuotaGaugeRow>(
                QuotaWindow{QuotaWindow::Provider::claude, QuotaWindow::Kind::session, percent, resetsAt, std::nullopt},
                now, orvane::TimeZone::utc());
        };
        auto r = row(74.5, at(30));
        // Just under the 75 % mark: the label rounds 74.5 up to 75 while the colour is still
        // green.
        QCOMPARE(r->percentLabel()->text(), QStringLiteral("75"));
        QCOMPARE(r->percentLabel()->palette().color(QPalette::WindowText), orvane::qColor(orvane::Theme::green));
        // A remaining 30 s is shown as 1m, not 0m. The space before PM is a narrow no-break one.
        QCOMPARE(r->resetLabel()->text(), QStringLiteral("Resets in 1m \u00B7 3:07\u202FPM"));
        QCOMPARE(r->titleLabel()->text(), QStringLiteral("Session (5 h)"));

        r = row(130, at(86400 * 2));
        QCOMPARE(r->percentLabel()->palette().color(QPalette::WindowText), orvane::qColor(orvane::Theme::red));
        // The row is not shown, so the bar gets its width by hand. At 130 % the fill stops at the
        // full 300 pixels instead of reaching 390.
        r->bar()->resize(300, orvane::QuotaGaugeBar::kDetailedHeight);
        QCOMPARE(r->bar()->fillWidth(), 300.0);
        // Two days after Sunday 15 June is a Tuesday; a reset that far off names its day.
        QVERIFY(r->resetLabel()->text().contains(QStringLiteral("Tue")));

        // The reset lies one second in the past, so the reading no longer holds: the percent and
        // reset labels are missing, and the bar is empty despite the 50.
        r = row(50, at(-1));
        QVERIFY(!r->percentLabel() && !r->resetLabel());
        QCOMPARE(r->expiredLabel()->text(), QStringLiteral("Reset since last reading"));
        QCOMPARE(r->bar()->fillWidth(), 0.0);

        // 0.4 %: a fill of the bar's height at least; the marks stand over a full fill.
        auto paint = [](double fraction) {
            orvane::QuotaGaugeBar bar(nullptr, orvane::QuotaGaugeBar::Look::detailed);
            bar.resize(200, orvane::QuotaGaugeBar::kDetailedHeight);
            bar.setPercent(fraction * 100);
            // Pure red keeps the channels apart: any green in a filled pixel must come from
            // something drawn over the fill.
            bar.setFillColor(QColor(255, 0, 0));
            QImage image(bar.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            // DrawChildren alone leaves out the window background, so pixels the bar does not
            // paint keep the black set above.
            bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage small = paint(0.004);
        // 0.4 % of 200 pixels is 0.8, too thin to reach x = 5 without the minimum width. At x = 12
        // the fill must already have ended.
        QVERIFY(small.pixelColor(5, 3).red() > 150);
        QVERIFY(small.pixelColor(12, 3).red() < 60);
        const QImage full = paint(1.0);
        QVERIFY(full.pixelColor(195, 3).red() > 200);
        const QColor mark = full.pixelColor(150, 3);  // 75 % of 200
        QVERIFY(mark.green() > 40 && mark.red() > 200);
        // The minimum width does not apply to zero, which draws no fill at all.
        QVERIFY(paint(0).pixelColor(5, 3).red() < 60);
    }

    void codexCaptureLineAfter150Seconds() {
        connected_[SessionKind::claude] = false;
        const QString file = path("home") + QStringLiteral("/.codex/sessions/2025/06/15/r.jsonl");
        orvane::testing::writeFile(file, rollout("2025-06-15T15:04:30.000Z"));  // 150 s before the refresh
        auto view = makeView();
        refreshWith(200);
        QWidget* card = child(view.get(), "codexCard");
        QVERIFY(child(card, "codex.session"));
        // The helper moves the clock to 15:07:00, exactly 150 s after the reading, and the line is
        // still absent at that age.
        QVERIFY(!child(card, "capturedAt"));
        QCOMPARE(qobject_cast<QLabel*>(child(card, "planBadge"))->text(), QStringLiteral("Plus"));
        // One second more makes 151 s, which brings the line up. The age is rounded down: about
        // 2.5 minutes reads as 2 min.
        clock_ += 1;
        // Moving the fake clock tells the view nothing, and its tick is 60 s away, so the rebuild
        // is asked for directly.
        view->rebuild();
        QCOMPARE(qobject_cast<QLabel*>(child(child(view.get(), "codexCard"), "capturedAt"))->text(),
                 QStringLiteral("Read during the last Codex session, 2 min. ago"));
    }

    void itAsksOnAppearanceOnItsTickAndOnItsButton() {
        orvane::testing::writeFile(path("home") + QStringLiteral("/.claude/.credentials.json"), kCredential);
        // The tick runs in real time, every 40 ms, while the service measures its limits on the
        // fake clock. Many ticks can therefore pass with no time gone by for the service.
        auto view = makeView(std::chrono::milliseconds(40));
        view->show();
        QTRY_COMPARE(server_->requests(), 1);
        QTRY_VERIFY(!quota_->refreshing());
        // The tick asks every interval; the service lets one through after 120 s.
        auto* tick = view->findChild<QTimer*>(QStringLiteral("quotaRefreshTick"));
        QVERIFY(tick);
        // Counting starts after the first refresh has ended, so both ticks awaited below are ones
        // the service turned down.
        QSignalSpy ticks(tick, &QTimer::timeout);
        QTRY_VERIFY(ticks.size() >= 2);
        QVERIFY(!quota_->refreshing());
        QCOMPARE(server_->requests(), 1);
        // One second past the 120 s limit. Nothing is clicked or shown again, so the second
        // request comes from the tick.
        clock_ += 121;
        QTRY_COMPARE(server_->requests(), 2);
        QTRY_VERIFY(!quota_->refreshing());
        // The button within 15 s of the last attempt starts nothing.
        auto* button = view->findChild<QAbstractButton*>(QStringLiteral("quotaRefreshButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!quota_->refreshing());
        // While a refresh runs, the spinner takes the button's place.
        server_->silent = true;
        // 16 s is enough for the button but far from the tick's 120 s, so the third request is the
        // button's.
        clock_ += 16;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(quota_->refreshing());
        QVERIFY(child(view->header(), "quotaBusy")->isVisible());
        QVERIFY(!button->isVisible());
        // The server gives no answer, so this refresh ends through the 300 ms fetch limit, and the
        // button returns after a failed fetch too.
        QTRY_VERIFY(!quota_->refreshing());
        QVERIFY(button->isVisible());
        QCOMPARE(server_->requests(), 3);
        // Hidden, it asks no more.
        view->hide();
        // Far past the 120 s limit, so a tick still running would be let through. The stopped
        // timer is what keeps the count at 3.
        clock_ += 1000;
        QVERIFY(!tick->isActive());
        QVERIFY(!quota_->refreshing());
        QCOMPARE(server_->requests(), 3);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included after its definition.
ORVANE_APP_TEST(QuotaViewTest);
#include "quota_view_test.moc"
