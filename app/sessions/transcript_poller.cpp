/*
 * Each poll runs on a copy in the thread pool, and the copy returns with its reading through a
 * queued call on the application object. The stop flag is tested on the worker after the poll and
 * again when the queued call runs, because stop() can fall before either point. In both cases the
 * copy's claims are given up instead of delivered.
 */
#include "app/sessions/transcript_poller.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

// What the session has already released may belong to another session by now, so only claims
// beyond that are given up.
void giveUp(const SessionTelemetry& polled, const std::optional<SessionTelemetry>& released) {
    if (released) {
        polled.releaseBeyond(*released);
    } else {
        polled.release();
    }
}

}  // namespace

TranscriptPoller::TranscriptPoller(QObject* parent) : QObject(parent) {}

TranscriptPoller::~TranscriptPoller() {
    if (!shared_->stopped) stop();
}

void TranscriptPoller::stop(const SessionTelemetry& released) {
    // The first stop counts: `released` must not change once a worker may be reading it.
    if (shared_->stopped) return;
    shared_->released = released;
    shared_->stopped = true;
}

void TranscriptPoller::stop() { shared_->stopped = true; }

bool TranscriptPoller::poll(const SessionTelemetry& telemetry, Date now) {
    if (inFlight_ || shared_->stopped) return false;
    inFlight_ = true;
    QPointer<TranscriptPoller> self(this);
    std::shared_ptr<Shared> shared = shared_;
    // The application object, not the poller, carries the answer back: it
    // must arrive even when the poller is gone, to give up its claims.
    QObject* context = QCoreApplication::instance();
    (void)QtConcurrent::run([copy = telemetry, now, self, shared, context] {
        SessionTelemetry working = copy;
        auto reading = working.poll(now);
        if (shared->stopped || context == nullptr) {
            giveUp(working, shared->released);
            return;
        }
        QMetaObject::invokeMethod(
            context,
            [working = std::move(working), reading = std::move(reading), self, shared] {
                if (shared->stopped || !self) {
                    giveUp(working, shared->released);
                    return;
                }
                // Cleared before the signal, so a slot can start the next poll right away.
                self->inFlight_ = false;
                emit self->polled(working, reading);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace orvane
