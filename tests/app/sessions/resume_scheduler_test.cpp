#include <QDBusConnection>
#include <QWidget>  // notifier.hpp assigns a QPointer<QWidget> inline

#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/sessions/session_services.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/sessions/fake_agent.hpp"

namespace {

// Lower-case "usage limit" and its kin are what the output is searched for.
const std::string kCertain[] = {"You've hit your usage limit", "Claude usage limit reached",
                                "You've reached your usage limit", "You're out of usage credits"};
// A guessed block under a line that names the usage limit.
const std::string kLikely[] = {"Error: Rate limit exceeded", "Stream error: 429: too many requests"};
std::string likely(int i) { return "Checking usage limits\r\n" + kLikely[i]; }

QuotaWindow window(QuotaWindow::Provider provider, Date resetsAt) {
    return {provider, QuotaWindow::Kind::session, 100, resetsAt, std::nullopt};
}

}  // namespace

class ResumeSchedulerTest : public FakeAgentTest {
    Q_OBJECT

    // The agent prints a limit message; the box is drawn again below it.
    void printLimit(SessionController& s, const std::string& message, const Screen& box = kEmpty) {
        s.engine().feed("\r\n" + message + "\r\n");
        redraw(s, box);
    }
    // Runs every check up to the resume; the times they ran at.
    std::vector<long long> runChecks() {
        std::vector<long long> dues;
        while (auto due = runNext()) dues.push_back(*due);
        return dues;
    }

private slots:
    void initTestCase() { setUpBench(); }
    void cleanupTestCase() { tearDownBench(); }
    void init() { resetBench(); }

    // A Codex block without its own time waits for the first Codex window
    // that has not reset, plus the margin, looking at the clock every 30 s.
    void resumesAtTheQuotaReset() {
        windows_ = {window(QuotaWindow::Provider::codex, plus(kStart, -60)),
                    window(QuotaWindow::Provider::claude, plus(kStart, 3600)),
                    window(QuotaWindow::Provider::codex, plus(kStart, 7200))};
        auto s = session(SessionKind::codex, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        printLimit(*s, kCertain[0]);
        QTRY_VERIFY(s->autoResume().rateLimitBlock().has_value());
        QCOMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 7290)));
        QVERIFY(s->autoResume().hasTimer());
        QCOMPARE(quotaReads_, 1);

        // The same message again changes nothing.
        printLimit(*s, kCertain[0]);
        QCOMPARE(pending(), std::vector<long long>{30'000});

        std::vector<long long> expected;
        for (long long t = 30'000; t < 7'290'000; t += 30'000) expected.push_back(t);
        expected.push_back(7'290'000);
        QCOMPARE(runChecks(), expected);
        QTRY_COMPARE(typed(), QByteArray("continue\r"));
        QVERIFY(!s->autoResume().resumesAt() && !s->autoResume().rateLimitBlock() && !s->autoResume().hasTimer());
        QCOMPARE(s->autoResume().attempts(), 1);
        QCOMPARE(resumed_, std::vector<std::string>{"Codex"});
    }

    // Three resumes of certain blocks in a session's life; a likely block
    // only while none was resumed.
    void attemptsInASessionsLife() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        QByteArray sent;
        for (int i = 0; i < 4; ++i) {
            windows_ = {window(QuotaWindow::Provider::claude, plus(clock_, 3600))};
            printLimit(*s, kCertain[i]);
            QTRY_VERIFY(s->autoResume().rateLimitBlock() && s->autoResume().rateLimitBlock()->rawMessage() == kCertain[i]);
            if (i == 3) break;
            QCOMPARE(s->autoResume().resumesAt(), std::optional(plus(clock_, 3690)));
            runChecks();
            sent += "continue\r";
            QTRY_COMPARE(typed(), sent);
            QCOMPARE(s->autoResume().attempts(), i + 1);
        }
        QVERIFY(!s->autoResume().resumesAt() && !s->autoResume().hasTimer());  // the fourth is shown only
        QCOMPARE(resumed_, std::vector<std::string>(3, s->displayTitle()));

        windows_ = {window(QuotaWindow::Provider::claude, plus(clock_, 3600))};
        auto fresh = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*fresh, kEmpty), 10000);
        QFile::remove(log_);
        printLimit(*fresh, likely(0));
        QTRY_VERIFY(fresh->autoResume().rateLimitBlock().has_value());
        QCOMPARE(fresh->autoResume().rateLimitBlock()->confidence(), RateLimitBlock::Confidence::likely);
        QVERIFY(fresh->autoResume().resumesAt().has_value());
        runChecks();
        QCOMPARE(fresh->autoResume().attempts(), 1);
        printLimit(*fresh, likely(1));
        QTRY_VERIFY(fresh->autoResume().rateLimitBlock() && fresh->autoResume().rateLimitBlock()->rawMessage() == kLikely[1]);
        QVERIFY(!fresh->autoResume().resumesAt());
    }

    // A new block replaces the plan: the old checks do nothing.
    void newBlockReplacesThePlan() {
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        printLimit(*s, kCertain[0]);
        QTRY_COMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 3690)));
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 7200))};
        printLimit(*s, kCertain[1]);
        QTRY_COMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 7290)));
        QCOMPARE(runChecks().back(), 7'290'000LL);
        QTRY_COMPARE(typed(), QByteArray("continue\r"));
        QCOMPARE(s->autoResume().attempts(), 1);
    }

    // Switched off: at the planned time nothing is sent and the block
    // stays; new messages are not even looked at.
    void switchedOff() {
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        printLimit(*s, kCertain[0]);
        QTRY_VERIFY(s->autoResume().resumesAt().has_value());
        autoResume_ = false;
        QCOMPARE(runChecks().back(), 3'690'000LL);
        QVERIFY(!s->autoResume().resumesAt() && !s->autoResume().hasTimer());
        QCOMPARE(s->autoResume().rateLimitBlock().value().rawMessage(), kCertain[0]);
        QCOMPARE(s->autoResume().attempts(), 0);
        printLimit(*s, kCertain[1]);
        QCoreApplication::processEvents();
        QCOMPARE(s->autoResume().rateLimitBlock().value().rawMessage(), kCertain[0]);
        QVERIFY(delayed_.empty() && resumed_.empty());
        QCOMPARE(typed(), QByteArray());
    }

    // "continue" waits for an empty box and no pending approval, looking
    // again every 30 s.
    void waitsForAnEmptyBox() {
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        auto s = session(SessionKind::claude, kHi);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kHi), 10000);
        printLimit(*s, kCertain[0], kHi);
        QTRY_VERIFY(s->autoResume().resumesAt().has_value());
        while (runNext() < std::optional<long long>(3'690'000)) {
        }
        QCOMPARE(pending(), std::vector<long long>{3'720'000});
        QCOMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 3690)));  // still due

        redraw(*s, kEmpty);
        QTRY_VERIFY(ready(*s, kEmpty));
        orvane::TranscriptReading reading;
        reading.phase = orvane::AgentPhase::awaitingApproval;
        reading.pendingToolName = "Bash";
        s->transcript().applyTelemetry(*s->transcript().telemetry(), reading);
        QVERIFY(s->pendingRequest().has_value());
        runNext();
        QCOMPARE(pending(), std::vector<long long>{3'750'000});

        s->applyStatus(SessionStatus::working);  // the prompt went away
        QCOMPARE(runNext(), std::optional<long long>(3'750'000));
        QTRY_COMPARE(typed(), QByteArray("continue\r"));
        QVERIFY(delayed_.empty());
    }

    // After a suspend the next check sees the clock past the time and
    // resumes at once.
    void resumesAfterASuspend() {
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        printLimit(*s, kCertain[0]);
        QTRY_VERIFY(s->autoResume().resumesAt().has_value());
        runNext();
        clock_ = plus(clock_, 7200);  // asleep: no timer ran
        QCOMPARE(runNext(), std::optional<long long>(60'000));
        QTRY_COMPARE(typed(), QByteArray("continue\r"));
        QVERIFY(delayed_.empty());
    }

    // Closing the session stops the timer and keeps what was planned; a
    // check that outlives the session does nothing.
    void closingStopsTheTimer() {
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        auto s = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        printLimit(*s, kCertain[0]);
        QTRY_VERIFY(s->autoResume().resumesAt().has_value());
        s->terminate();
        QVERIFY(!s->autoResume().hasTimer());
        QCOMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 3690)));
        QCOMPARE(runChecks(), std::vector<long long>{30'000});
        QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
        QCOMPARE(s->autoResume().attempts(), 0);

        auto other = session(SessionKind::claude, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*other, kEmpty), 10000);
        printLimit(*other, kCertain[0]);
        QTRY_VERIFY(other->autoResume().resumesAt().has_value());
        other.reset();
        QCOMPARE(runChecks(), std::vector<long long>{elapsedMs() + 30'000});
        QVERIFY(resumed_.empty());
    }

    // The user's "resume.auto" in the settings file: off, limits are not
    // even looked at; absent or not a Boolean, on.
    void theSettingsSwitch() {
        orvane::SettingsStore settings((root_.path() + "/config/settings.json").toStdString());
        orvane::NotificationClient client(QDBusConnection(QStringLiteral("no bus")));
        orvane::Notifier notifier(settings, client);
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 3600))};
        auto s = session(SessionKind::claude, kEmpty);
        s->setHooks(orvane::withServices(hooks(), settings, notifier));
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);

        settings.setValue(QString::fromLatin1(orvane::autoResumeKey), false);
        printLimit(*s, kCertain[0]);
        QCoreApplication::processEvents();
        QVERIFY(!s->autoResume().rateLimitBlock());
        settings.setValue(QString::fromLatin1(orvane::autoResumeKey), QStringLiteral("no"));
        printLimit(*s, kCertain[0]);
        QTRY_VERIFY(s->autoResume().rateLimitBlock().has_value());
        QVERIFY(s->autoResume().resumesAt().has_value());
        settings.remove(QString::fromLatin1(orvane::autoResumeKey));
        QVERIFY(s->autoResume().enabled());
    }

    // Gemini's limit carries its own time; the quota windows are never read.
    void geminiReadsNoQuota() {
        windows_ = {window(QuotaWindow::Provider::claude, plus(kStart, 600)),
                    window(QuotaWindow::Provider::codex, plus(kStart, 600))};
        auto s = session(SessionKind::gemini, kEmpty);
        QTRY_VERIFY_WITH_TIMEOUT(ready(*s, kEmpty), 10000);
        printLimit(*s, "You have exhausted your daily quota. Try again in 2 hours.");
        QTRY_VERIFY(s->autoResume().rateLimitBlock().has_value());
        QCOMPARE(s->autoResume().resumesAt(), std::optional(plus(kStart, 7290)));
        QCOMPARE(quotaReads_, 0);
    }
};

ORVANE_APP_TEST(ResumeSchedulerTest);

#include "resume_scheduler_test.moc"
