/*
 * Checks that TranscriptPoller runs one poll at a time on the global thread pool, and that no
 * claim on a transcript is left behind or taken from another session when a poll ends late. Each
 * test builds a Home, whose telemetry values share one claims table as the sessions of a store do.
 * The poller's answer arrives through the event loop as the polled signal, which carries the bound
 * telemetry to go on with and the reading.
 */
#include "app/sessions/transcript_poller.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "core/sessions/transcript_binding.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::SessionKind;
using orvane::SessionTelemetry;
using orvane::TranscriptPoller;

namespace {

class TranscriptPollerTest : public QObject {
    Q_OBJECT

    // A home whose Claude folder for the project holds one fresh transcript.
    struct Home {
        QTemporaryDir dir;
        std::string home, project, transcript;
        // The sessions of one store.
        std::shared_ptr<orvane::TranscriptClaims> claims = std::make_shared<orvane::TranscriptClaims>();
        Home() {
            // Resolves links in the temporary path, because the tests compare the bound path with
            // transcript as plain text.
            const QString root = QDir(dir.path()).canonicalPath();
            project = (root + "/app").toStdString();
            home = (root + "/home").toStdString();
            QDir().mkpath(QString::fromStdString(project));
            const std::string folder =
                home + "/.claude/projects/" + orvane::TranscriptBinding::claudeFolderName(project);
            QDir().mkpath(QString::fromStdString(folder));
            transcript = folder + "/t.jsonl";
            QFile f(QString::fromStdString(transcript));
            // If the file can't be opened, nothing is reported here; the checks on the bound path
            // fail instead.
            if (f.open(QIODevice::WriteOnly))
                f.write(R"({"type":"assistant","message":{"model":"m","content":[],"usage":{"input_tokens":1}}})" "\n");
        }
        // Each call gives a fresh, unbound value, so two calls stand for two sessions competing
        // for the same file.
        SessionTelemetry telemetry() const {
            return SessionTelemetry::make(SessionKind::claude, project, orvane::now(), {}, home, orvane::TimeZone::utc(),
                                          std::nullopt, claims);
        }
    };

    static void drain() {
        // Waits for the workers first, then delivers the answers they posted; the second pass
        // takes up what the first may have set off.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void onePollAtATime() {
        Home home;
        TranscriptPoller poller;
        QSignalSpy polled(&poller, &TranscriptPoller::polled);
        QVERIFY(poller.poll(home.telemetry(), orvane::now()));
        // Refused even if the worker is already done, as its answer waits for the event loop,
        // which has not run yet.
        QVERIFY(!poller.poll(home.telemetry(), orvane::now()));
        QVERIFY(polled.wait(5000));
        QCOMPARE(polled.size(), 1);
        const auto bound = polled.at(0).at(0).value<SessionTelemetry>();
        QCOMPARE(bound.boundPath, std::optional(home.transcript));
        QVERIFY(polled.at(0).at(1).value<std::optional<orvane::TranscriptReading>>().has_value());
        QVERIFY(!poller.inFlight());
        // Once the answer is in, the poller accepts the next poll, this time with the telemetry
        // that came back.
        QVERIFY(poller.poll(bound, orvane::now()));
        drain();
        bound.release();
    }

    // The session stopped while its poll bound a file: the claim goes with it.
    void aPollEndingAfterTheStopReleasesItsClaims() {
        Home home;
        auto poller = std::make_unique<TranscriptPoller>();
        QSignalSpy polled(poller.get(), &TranscriptPoller::polled);
        const SessionTelemetry unbound = home.telemetry();
        QVERIFY(poller->poll(unbound, orvane::now()));
        // The worker may claim the file before or after this release and the stop; either way the
        // claim must be gone in the end.
        unbound.release();
        poller->stop(unbound);
        QVERIFY(!poller->poll(unbound, orvane::now()));
        drain();
        QCOMPARE(polled.size(), 0);
        QVERIFY(!home.claims->claimedPaths().contains(home.transcript));

        // Also when the poller itself is gone before the answer.
        auto second = std::make_unique<TranscriptPoller>();
        QVERIFY(second->poll(unbound, orvane::now()));
        // Destroyed without a stop() while its poll may still be running.
        second.reset();
        drain();
        QVERIFY(!home.claims->claimedPaths().contains(home.transcript));
    }

    // A late poll frees what it added, not what another session took since.
    void aLatePollLeavesOtherSessionsClaims() {
        Home home;
        SessionTelemetry mine = home.telemetry();
        (void)mine.poll(orvane::now());
        QCOMPARE(mine.boundPath, std::optional(home.transcript));
        // Copied while mine is bound, this plays the result of a poll that comes in after the
        // session let go.
        SessionTelemetry stale = mine;
        mine.release();
        // Another session binds the file the stopped one gave up.
        SessionTelemetry other = home.telemetry();
        (void)other.poll(orvane::now());
        QCOMPARE(other.boundPath, std::optional(home.transcript));
        // The copy holds nothing beyond mine, so nothing may be freed; going by the path alone
        // would take the file from other.
        stale.releaseBeyond(mine);
        QVERIFY(home.claims->claimedPaths().contains(home.transcript));
        other.release();
    }
};

}  // namespace

// Lets the spy's stored QVariant arguments be read back as this type. The macro has to stand
// outside the namespace.
Q_DECLARE_METATYPE(orvane::SessionTelemetry)
Q_DECLARE_METATYPE(std::optional<orvane::TranscriptReading>)

ORVANE_APP_TEST(TranscriptPollerTest);
#include "transcript_poller_test.moc"
