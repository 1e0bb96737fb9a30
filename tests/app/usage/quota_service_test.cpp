// The quota service against a loopback usage endpoint, a temporary home
// folder with the Claude credential and Codex rollouts, and a fake clock:
// what it asks, what it shows and keeps, when it asks again, and that the
// token turns up nowhere but in the request.
#include "app/usage/quota_service.hpp"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "app/platform/settings_store.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/test_files.hpp"

namespace {

using orvane::ClaudeAvailability;
using orvane::Date;
using orvane::QuotaService;
using orvane::QuotaServiceOptions;
using orvane::QuotaWindow;
using orvane::SettingsStore;
using Urgency = orvane::QuotaService::Urgency;

const QByteArray kToken = "sk-ant-oat01-very-secret-token";
const QByteArray kUsage =
    R"({"five_hour":{"utilization":42,"resets_at":"2025-06-15T15:00:00Z"},"seven_day":{"utilization":80,"resets_at":"2025-06-20T10:00:00Z"}})";

QStringList messagesSeen;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) { messagesSeen << message; }

}  // namespace

class QuotaServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<orvane::testing::LoopbackHttpServer> server_;
    std::unique_ptr<SettingsStore> settings_;
    double clock_ = 1750000000.0;  // 2025-06-15T15:06:40Z

    QString home() const { return dir_->filePath(QStringLiteral("home")); }
    void writeCredential(const QByteArray& document) {
        orvane::testing::writeFile(home() + QStringLiteral("/.claude/.credentials.json"), document);
    }
    void writeToken(const QByteArray& plan = "\"max\"") {
        writeCredential("{\"claudeAiOauth\":{\"accessToken\":\"" + kToken + "\",\"subscriptionType\":" + plan + "}}");
    }

    std::unique_ptr<QuotaService> makeService(std::chrono::milliseconds stepLimit = std::chrono::milliseconds(30000),
                                              std::chrono::milliseconds fetchLimit = std::chrono::milliseconds(400)) {
        QuotaServiceOptions options;
        options.stepLimit = stepLimit;
        options.apiBase = server_->base();
        options.home = home().toStdString();
        options.now = [this] { return orvane::dateFromSeconds(clock_); };
        options.zone = [] { return orvane::TimeZone::utc(); };
        options.fetchTimeLimit = fetchLimit;
        return std::make_unique<QuotaService>(*settings_, options);
    }

    // Asks, and waits for the refresh to end; false when none started.
    static bool refreshed(QuotaService& quota, Urgency urgency = Urgency::manual) {
        quota.refreshIfDue(urgency);
        if (!quota.refreshing()) return false;
        return QTest::qWaitFor([&] { return !quota.refreshing(); }, 5000);
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QDir().mkpath(home());
        server_ = std::make_unique<orvane::testing::LoopbackHttpServer>();
        server_->body = kUsage;
        settings_ = std::make_unique<SettingsStore>(dir_->filePath(QStringLiteral("config/settings.json")).toStdString());
        clock_ = 1750000000.0;
    }

    void withoutACredentialNothingIsAsked() {
        const QByteArray documents[] = {
            "",  // no file at all
            R"({"claudeAiOauth":{"accessToken":""}})",
            R"({"claudeAiOauth":{}})",
        };
        for (const QByteArray& document : documents) {
            if (!document.isEmpty()) writeCredential(document);
            auto quota = makeService();
            QVERIFY(refreshed(*quota));
            QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::notConnected));
            QVERIFY(!quota->claude());
        }
        QCOMPARE(server_->requests(), 0);
        // A FIFO in the credential's place is refused without blocking.
        QFile::remove(home() + QStringLiteral("/.claude/.credentials.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(home() + QStringLiteral("/.claude/.credentials.json")).constData(), 0600), 0);
        auto quota = makeService();
        QVERIFY(refreshed(*quota));
        QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::notConnected));
    }

    void aGoodAnswerIsShownKeptAndTheTokenGoesNowhereElse() {
        writeToken();
        messagesSeen.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        auto quota = makeService();
        QSignalSpy changed(quota.get(), &QuotaService::changed);
        QVERIFY(refreshed(*quota));
        qInstallMessageHandler(previous);

        QCOMPARE(server_->requests(), 1);
        QCOMPARE(server_->paths[0], QStringLiteral("/api/oauth/usage"));
        const QByteArray head = server_->heads[0];
        QVERIFY(head.startsWith("GET "));
        QVERIFY(head.contains("\r\nAuthorization: Bearer " + kToken + "\r\n"));
        QVERIFY(head.contains("\r\nanthropic-beta: oauth-2025-04-20"));
        QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::ready));
        QCOMPARE(quota->claudePlan(), std::optional<std::string>("max"));
        QCOMPARE(quota->allWindows().size(), std::size_t{2});
        QCOMPARE(quota->topWindow()->kind, QuotaWindow::Kind::weekly);
        QVERIFY(changed.count() >= 2);  // started, ended

        // The body is kept with its plan and time; the token is not.
        settings_->flush();
        QFile stored(QString::fromStdString(settings_->file().string()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray file = stored.readAll();
        QVERIFY(file.contains("quota.claude.lastPayload"));
        QVERIFY(!file.contains(kToken));
        QCOMPARE(settings_->stringValue(QStringLiteral("quota.claude.lastPlan")), std::optional<QString>("max"));
        QCOMPARE(settings_->doubleValue(QStringLiteral("quota.claude.lastPayloadAt")), std::optional(clock_));
        for (const QString& message : messagesSeen) QVERIFY2(!message.contains(QString::fromLatin1(kToken)), qPrintable(message));

        // Restored at the next start, a day old at most.
        clock_ += 86399;
        QVERIFY(makeService()->claude());
        clock_ += 1;
        QVERIFY(!makeService()->claude());
    }

    void everyAnswerHasItsAvailability() {
        writeToken();
        struct Case {
            int status;
            QByteArray body;
            QByteArray headers;
            ClaudeAvailability availability;
            std::optional<double> hold;  // throttled until, from now
        };
        const Case cases[] = {
            {403, "", "", ClaudeAvailability::notConnected, std::nullopt},
            {401, "", "", ClaudeAvailability::notConnected, std::nullopt},
            {429, "", "Retry-After: 120\r\n", ClaudeAvailability::throttled, 120.0},
            {429, "", "retry-after: Wed, 21 Oct 2015 07:28:00 GMT\r\n", ClaudeAvailability::throttled, 60.0},
            {500, kUsage, "", ClaudeAvailability::error, std::nullopt},
            {200, "{\"nothing\":1}", "", ClaudeAvailability::error, std::nullopt},
            {302, kUsage, "Location: http://127.0.0.1:1/api/oauth/usage\r\n", ClaudeAvailability::error, std::nullopt},
        };
        for (const Case& c : cases) {
            server_->status = c.status;
            server_->body = c.body;
            server_->extraHeaders = c.headers;
            auto quota = makeService();
            QVERIFY(refreshed(*quota));
            QCOMPARE(quota->claudeAvailability(), std::optional(c.availability));
            QCOMPARE(quota->claudePlan(), std::optional<std::string>("max"));  // whatever the answer
            QVERIFY(!quota->claude());
            if (c.hold) {
                clock_ += *c.hold - 0.5;
                quota->refreshIfDue(Urgency::manual);
                QVERIFY(!quota->refreshing());
                clock_ += 0.5;
                quota->refreshIfDue(Urgency::manual);
                QVERIFY(quota->refreshing());
                QTRY_VERIFY(!quota->refreshing());
            }
        }
        // A server that never answers: an error within the time limit.
        server_->silent = true;
        auto quota = makeService();
        QVERIFY(refreshed(*quota));
        QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::error));
        // A step that outlasts the refresh's own bound (here shorter than
        // the request's) ends the refresh all the same: the gate opens again.
        quota = makeService(std::chrono::milliseconds(100), std::chrono::milliseconds(5000));
        quota->refreshIfDue(Urgency::manual);
        QTRY_VERIFY_WITH_TIMEOUT(!quota->refreshing(), 2500);
        QVERIFY(!quota->awaitsStepLimit());
        QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::error));
        clock_ += 20;
        quota->refreshIfDue(Urgency::manual);
        QVERIFY(quota->refreshing());
        QTRY_VERIFY(!quota->refreshing());
    }

    void theGateLetsOneRefreshThroughAtATime() {
        writeToken();
        auto quota = makeService();
        quota->refreshIfDue(Urgency::manual);
        QVERIFY(quota->awaitsStepLimit());
        quota->refreshIfDue(Urgency::manual);
        QTRY_VERIFY(!quota->refreshing());
        QCOMPARE(server_->requests(), 1);
        // An ended refresh keeps no timer set for its bound.
        QVERIFY(!quota->awaitsStepLimit());
        struct Step {
            double after;
            Urgency urgency;
            bool starts;
        };
        for (const Step& step : {Step{15, Urgency::manual, false}, Step{0.1, Urgency::manual, true},
                                 Step{120, Urgency::visible, false}, Step{1, Urgency::visible, true},
                                 Step{300, Urgency::background, false}, Step{1, Urgency::background, true}}) {
            clock_ += step.after;
            QCOMPARE(refreshed(*quota, step.urgency), step.starts);
        }
        QCOMPARE(server_->requests(), 4);

        // An error over values keeps them and their availability.
        server_->status = 500;
        clock_ += 20;
        QVERIFY(refreshed(*quota));
        QCOMPARE(quota->claudeAvailability(), std::optional(ClaudeAvailability::ready));
        QVERIFY(quota->claude());
    }

    void theNewestCodexCaptureIsShown() {
        writeToken();
        const QString day = home() + QStringLiteral("/.codex/sessions/2025/06/15/");
        auto line = [](const char* at, int percent) {
            return QByteArray("{\"timestamp\":\"") + at +
                   "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"rate_limits\":"
                   "{\"primary\":{\"used_percent\":" +
                   QByteArray::number(percent) + ",\"window_minutes\":300},\"plan_type\":\"plus\"}}}\n";
        };
        // The newest file holds the later capture; the next file's earlier one does not replace it.
        orvane::testing::writeFile(day + QStringLiteral("rollout-a.jsonl"), line("2025-06-15T10:05:00.000Z", 55));
        orvane::testing::writeFile(day + QStringLiteral("rollout-b.jsonl"), line("2025-06-15T10:00:00.000Z", 20));
        const auto touch = [](const QString& path, double seconds) {
            timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        };
        touch(day + QStringLiteral("rollout-a.jsonl"), clock_ - 60);
        touch(day + QStringLiteral("rollout-b.jsonl"), clock_ - 600);
        auto quota = makeService();
        QVERIFY(refreshed(*quota));
        QVERIFY(quota->codex());
        QCOMPARE(quota->codex()->windows[0].percent, 55.0);
        QCOMPARE(quota->codex()->planType, std::optional<std::string>("plus"));
        // Claude's windows come first, then Codex's.
        QCOMPARE(quota->allWindows().front().provider, QuotaWindow::Provider::claude);
        QCOMPARE(quota->allWindows().back().provider, QuotaWindow::Provider::codex);
    }
};

ORVANE_APP_TEST(QuotaServiceTest);
#include "quota_service_test.moc"
