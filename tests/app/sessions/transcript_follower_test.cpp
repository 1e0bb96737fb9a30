#include "app/sessions/transcript_follower.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "app/sessions/transcript_poller.hpp"
#include "core/sessions/transcript_binding.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::Date;
using orvane::SessionKind;
using orvane::SessionTelemetry;
using orvane::TranscriptFollower;
using orvane::TranscriptReading;
using orvane::testing::writeFile;

namespace {

constexpr const char* kConversation = "0190abcd-1234-7def-8123-456789abcdef";

QByteArray usageLine(int tokens) {
    return R"({"type":"assistant","message":{"model":"claude-opus-4","content":[{"type":"text","text":"x"}],"usage":{"input_tokens":)" +
           QByteArray::number(tokens) + "}}}\n";
}

}  // namespace

// A Claude transcript followed without a session or a terminal: the test
// writes the file the agent would.
class TranscriptFollowerTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    QString home_, project_;
    Date clock_;
    std::shared_ptr<orvane::TranscriptClaims> claims_ = std::make_shared<orvane::TranscriptClaims>();

    std::unique_ptr<TranscriptFollower> follower() {
        auto f = std::make_unique<TranscriptFollower>(SessionKind::claude, [this] { return clock_; }, nullptr);
        f->start({project_.toStdString(), clock_, std::nullopt, home_.toStdString(), orvane::TimeZone::utc(), kConversation,
                  claims_},
                 {});
        return f;
    }
    QString transcript() const {
        const std::string folder = orvane::TranscriptBinding::claudeFolderName(project_.toStdString());
        return home_ + "/.claude/projects/" + QString::fromStdString(folder) + "/" + kConversation + ".jsonl";
    }
    void append(const QByteArray& line) const {
        QFile file(transcript());
        QVERIFY(file.open(QIODevice::Append));
        file.write(line);
    }
    // One slow tick and its answer.
    static void pollNow(TranscriptFollower& f) {
        f.telemetryTick();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // Only writes bring readings now.
    static void stopTheTick(TranscriptFollower& f) {
        for (QTimer* timer : f.findChildren<QTimer*>()) {
            if (timer->interval() == TranscriptFollower::telemetryTickMs) timer->stop();
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        const QString root = QDir(root_.path()).canonicalPath();
        home_ = root + "/home";
        project_ = root + "/my project";
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(project_));
    }
    void init() {
        clock_ = orvane::now();
        QDir(home_ + "/.claude").removeRecursively();
        writeFile(transcript(), usageLine(1000));
    }

    // The tick binds the file named after the conversation and hands its
    // reading on; the id the agent resumes by is that name.
    void theTickBindsAndReads() {
        auto f = follower();
        QVERIFY(f->hasTelemetryTimer());
        QSignalSpy polled(f.get(), &TranscriptFollower::polled);
        pollNow(*f);
        QCOMPARE(f->transcriptPath(), std::optional(transcript().toStdString()));
        QCOMPARE(f->resumeID(), std::optional<std::string>(kConversation));
        QCOMPARE(polled.size(), 1);
        const auto reading = polled[0][0].value<std::optional<TranscriptReading>>();
        QVERIFY(reading.has_value());
        QCOMPARE(reading->contextUsed, std::optional<std::int64_t>(1000));
        QVERIFY(polled[0][1].toBool());  // the id came with the binding
        f->stop();
    }

    // A burst of lines is read while it goes on, never twice within the read
    // gap, and the last reading holds the last line.
    void aBurstIsReadAsItGoesOnWithinTheReadGap() {
        auto f = follower();
        pollNow(*f);
        QCOMPARE(f->transcriptPath(), std::optional(transcript().toStdString()));
        stopTheTick(*f);
        QElapsedTimer clock;
        std::vector<qint64> readsAt;
        std::optional<std::int64_t> used;
        connect(f.get(), &TranscriptFollower::polled, this, [&](const std::optional<TranscriptReading>& reading) {
            readsAt.push_back(clock.elapsed());
            if (reading && reading->contextUsed) used = reading->contextUsed;
        });

        constexpr int kLines = 40;
        int written = 0;
        qint64 burstEnded = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            append(usageLine(1000 + ++written));
            if (written == kLines) {
                writer.stop();
                burstEnded = clock.elapsed();
            }
        });
        clock.start();
        writer.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(written == kLines && used == std::optional<std::int64_t>(1000 + kLines), 10000);

        QVERIFY2(readsAt.size() >= 2 && readsAt.front() < burstEnded, "the burst was read only once it ended");
        // Each read is timed at its answer, which may come late; a read
        // begins no sooner than the gap after the one before, so the count
        // over the burst's span is bounded.
        const qint64 span = readsAt.back() - readsAt.front();
        QVERIFY2(qint64(readsAt.size()) <= span / TranscriptFollower::transcriptReadGapMs + 2,
                 qPrintable(QStringLiteral("%1 reads over %2 ms").arg(readsAt.size()).arg(span)));
        f->stop();
    }

    // Once its program ended, the follower reads nothing more but keeps its
    // file; stopped, it gives the file up for another session to bind.
    void anEndedSessionReadsNoMoreAndAStoppedOneLetsGo() {
        auto f = follower();
        pollNow(*f);
        const std::string path = transcript().toStdString();
        QVERIFY(claims_->claimedPaths().contains(path));
        QSignalSpy polled(f.get(), &TranscriptFollower::polled);
        f->sessionEnded();
        append(usageLine(2000));
        f->telemetryTick();
        QVERIFY(!f->findChild<orvane::TranscriptPoller*>()->inFlight());
        QTest::qWait(2 * TranscriptFollower::transcriptReadGapMs);
        QVERIFY(polled.isEmpty());
        QVERIFY(claims_->claimedPaths().contains(path));

        f->stop();
        QVERIFY(!f->hasTelemetryTimer());
        QVERIFY(!claims_->claimedPaths().contains(path));
        pollNow(*f);
        QVERIFY(polled.isEmpty());
    }
};

ORVANE_APP_TEST(TranscriptFollowerTest);

#include "transcript_follower_test.moc"
