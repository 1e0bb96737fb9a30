// Runs a session's transcript polls on the thread pool, one at a time: a
// tick while a poll is still running is skipped, so a binding or claim made
// by one copy of the telemetry is never lost to another. The result comes
// back on the main thread. Once stopped, a poll that still ends applies
// nothing and gives up the claims it made.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

#include "app/sessions/session_telemetry.hpp"

namespace orvane {

class TranscriptPoller : public QObject {
    Q_OBJECT
public:
    explicit TranscriptPoller(QObject* parent = nullptr);
    ~TranscriptPoller() override;

    // Polls a copy at `now`; false (and nothing started) while a poll runs or
    // after stop().
    bool poll(const SessionTelemetry& telemetry, Date now);
    [[nodiscard]] bool inFlight() const { return inFlight_; }
    // `released` is the telemetry the session gave up when it stopped.
    void stop(const SessionTelemetry& released);
    void stop();

signals:
    void polled(const orvane::SessionTelemetry& telemetry, const std::optional<orvane::TranscriptReading>& reading);

private:
    // Shared with the running task, which may outlive the poller.
    struct Shared {
        std::atomic<bool> stopped = false;
        std::optional<SessionTelemetry> released;  // written before `stopped`
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool inFlight_ = false;
};

}  // namespace orvane
