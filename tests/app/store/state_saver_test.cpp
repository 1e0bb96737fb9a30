#include "app/store/state_saver.hpp"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "tests/app/app_test_main.hpp"

using orvane::FileFailure;
using orvane::SavedState;
using orvane::StateSaver;

namespace {

// A state told apart by its usage count.
SavedState state(std::int64_t n) {
    SavedState s;
    s.usageCounts["shell"] = n;
    return s;
}

// A write that records what it wrote, on which thread and how many at once,
// and holds at the gate while the test keeps it closed.
struct Recorder {
    std::mutex lock;
    std::vector<std::int64_t> written;
    std::vector<QThread*> threads;
    std::atomic<int> inFlight = 0;
    std::atomic<int> mostInFlight = 0;
    QSemaphore gate{1000};

    StateSaver::Write write() {
        return [this](const SavedState& s) -> std::optional<FileFailure> {
            const int now = ++inFlight;
            int most = mostInFlight.load();
            while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {}
            gate.acquire();
            gate.release();
            {
                std::lock_guard guard(lock);
                written.push_back(s.usageCounts.at("shell"));
                threads.push_back(QThread::currentThread());
            }
            --inFlight;
            if (s.usageCounts.at("shell") < 0) return FileFailure{"rename", EACCES};
            return std::nullopt;
        };
    }
    std::vector<std::int64_t> writtenNow() {
        std::lock_guard guard(lock);
        return written;
    }
};

}  // namespace

class StateSaverTest : public QObject {
    Q_OBJECT
private slots:
    // While a write runs, newer states wait and only the newest is written
    // after it: one write at a time, off this thread, the last state last.
    void savesAreCoalescedAndTheLastOneIsWritten() {
        Recorder recorder;
        recorder.gate.acquire(1000);  // closed
        StateSaver saver(recorder.write());
        QSignalSpy written(&saver, &StateSaver::written);
        saver.save(state(1));
        QTRY_COMPARE(recorder.inFlight.load(), 1);
        for (int n = 2; n <= 50; ++n) saver.save(state(n));
        recorder.gate.release(1000);
        saver.flush();
        QCOMPARE(recorder.writtenNow(), (std::vector<std::int64_t>{1, 50}));
        QCOMPARE(recorder.mostInFlight.load(), 1);
        for (QThread* thread : recorder.threads) QVERIFY(thread != QThread::currentThread());
        // flush() hands every result over before it returns.
        QCOMPARE(written.count(), 2);
        QCOMPARE(saver.writes(), std::uint64_t{2});

        // A failure comes back as it was.
        saver.save(state(-1));
        saver.flush();
        QCOMPARE(written.count(), 3);
        QCOMPARE(written.at(2).at(0).value<std::optional<FileFailure>>(),
                 std::optional(FileFailure{"rename", EACCES}));
        // Results that arrive later reach the loop too, once each.
        saver.save(state(7));
        QTRY_COMPARE(written.count(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(written.count(), 4);
    }

    // A saver that goes writes what still waits first.
    void theEndWritesWhatWaits() {
        Recorder recorder;
        recorder.gate.acquire(1000);
        {
            StateSaver saver(recorder.write());
            saver.save(state(1));
            QTRY_COMPARE(recorder.inFlight.load(), 1);
            saver.save(state(2));
            saver.save(state(3));
            recorder.gate.release(1000);
        }
        QCOMPARE(recorder.writtenNow(), (std::vector<std::int64_t>{1, 3}));
    }
};

ORVANE_APP_TEST(StateSaverTest);
#include "state_saver_test.moc"
