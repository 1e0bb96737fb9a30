// Follows an agent session's transcript: polls it on a slow tick and as soon
// as a write to the bound file is seen, one poll at a time off the main
// thread, and keeps the agent's own id of the conversation. It hands every
// poll's reading to its session and decides nothing about the status.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/sessions/session_telemetry.hpp"
#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"

class QTimer;

namespace orvane {

class TranscriptPoller;
class WatchedFile;

class TranscriptFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int telemetryTickMs = 4000;
    // A write to the bound transcript is read as soon as it is seen, but no
    // read begins within this long of the one before: the writes of a burst
    // that fall inside the gap are read together at its end.
    static constexpr int transcriptReadGapMs = 50;

    // What the agent was started with, for binding its file.
    struct Start {
        std::string workingDirectory;
        Date startedAt;
        std::optional<std::string> command;
        std::string homeFolder;
        TimeZone zone = TimeZone::utc();
        std::optional<std::string> conversationID;
        std::shared_ptr<TranscriptClaims> claims;
    };

    // Follows nothing before start(); `now` is the session's clock.
    TranscriptFollower(SessionKind kind, std::function<Date()> now, QObject* parent);
    ~TranscriptFollower() override;

    // Once, for an agent session. `refreshQuota` runs on every tick.
    void start(const Start& start, std::function<void()> refreshQuota);
    // The program ended: writes are no longer watched, and the tick, which
    // runs on, reads nothing.
    void sessionEnded();
    // The session closes: every timer stops and the files it bound are given
    // up; a poll still running gives up what it binds meanwhile.
    void stop();

    [[nodiscard]] const std::optional<SessionTelemetry>& telemetry() const { return telemetry_; }
    [[nodiscard]] std::optional<std::string> transcriptPath() const;
    // The agent's own id of the conversation, saved to resume it.
    [[nodiscard]] const std::optional<std::string>& resumeID() const { return resumeID_; }
    [[nodiscard]] bool hasTelemetryTimer() const { return telemetryTimer_ != nullptr; }

    // The body of the slow tick.
    void telemetryTick();
    // The poll's answer, on the main thread: the polled telemetry replaces
    // the one held, and the reading goes on to the session.
    void applyTelemetry(SessionTelemetry telemetry, const std::optional<TranscriptReading>& reading);

signals:
    // A poll ended; `resumeIDChanged` when it changed the id at once.
    void polled(const std::optional<orvane::TranscriptReading>& reading, bool resumeIDChanged);
    // The id changed later, on its own (Gemini's is read from the file).
    void resumeIDChanged();

private:
    void transcriptWritten();
    void pollWrittenTranscript();
    bool refreshResumeID();
    static void stopTimer(QTimer*& timer);

    SessionKind kind_;
    std::function<Date()> now_;
    std::function<void()> refreshQuota_;
    bool ended_ = false;
    std::optional<SessionTelemetry> telemetry_;
    std::optional<std::string> resumeID_;
    // The transcript resumeID_ was read from; each file is read once.
    std::optional<std::string> resumeIDSourcePath_;
    TranscriptPoller* poller_ = nullptr;
    QTimer* telemetryTimer_ = nullptr;
    WatchedFile* transcriptWatch_ = nullptr;
    // Runs only while a write waits for the read gap to end.
    QTimer* readGapTimer_ = nullptr;
    QElapsedTimer lastWrittenRead_;
    // A write came while a poll ran: read once more when it ends.
    bool pollAgain_ = false;
};

}  // namespace orvane
