/*
 * Two triggers lead to the same poll: the slow timer, and a change of the watched file once its
 * gap has passed. The poller works on a copy of the telemetry, and applyTelemetry() stores that
 * copy back, points the watch at the path it bound, refreshes the resume id and emits polled.
 * start() has to come first, since the polling methods do nothing while there is no telemetry.
 * sessionEnded() stops further reading but still takes the answer of a running poll; stop() drops
 * that answer as well.
 */
#include "app/sessions/transcript_follower.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/platform/watched_file.hpp"
#include "app/sessions/transcript_poller.hpp"
#include "core/activity/history/history_search.hpp"
#include "core/sessions/transcript_binding.hpp"

namespace orvane {

TranscriptFollower::TranscriptFollower(SessionKind kind, std::function<Date()> now, QObject* parent)
    : QObject(parent), kind_(kind), now_(std::move(now)) {}

// After stop() poller_ is null, so the claims are not released a second time here.
TranscriptFollower::~TranscriptFollower() {
    if (telemetry_ && poller_ != nullptr) {
        telemetry_->release();
        poller_->stop(*telemetry_);
    }
}

void TranscriptFollower::start(const Start& start, std::function<void()> refreshQuota) {
    // The telemetry doubles as the mark that start() has run, so a second call changes nothing.
    if (telemetry_) return;
    refreshQuota_ = std::move(refreshQuota);
    std::optional<std::string> resumeID;
    if (start.command) resumeID = SessionHistory::resumeIdentifier(*start.command);
    // The conversation it resumes is its own until a transcript says
    // otherwise, so a crash before that still keeps the way back.
    resumeID_ = resumeID;
    telemetry_ = SessionTelemetry::make(kind_, start.workingDirectory, start.startedAt, std::move(resumeID),
                                        start.homeFolder, start.zone, start.conversationID, start.claims);
    poller_ = new TranscriptPoller(this);
    connect(poller_, &TranscriptPoller::polled, this, &TranscriptFollower::applyTelemetry);
    telemetryTimer_ = new QTimer(this);
    connect(telemetryTimer_, &QTimer::timeout, this, &TranscriptFollower::telemetryTick);
    telemetryTimer_->start(telemetryTickMs);
    // The watch has no path yet. The first polls come from the slow tick, and applyTelemetry()
    // sets the path once a file is bound.
    transcriptWatch_ = new WatchedFile(this);
    connect(transcriptWatch_, &WatchedFile::changed, this, &TranscriptFollower::transcriptWritten);
    readGapTimer_ = new QTimer(this);
    readGapTimer_->setSingleShot(true);
    connect(readGapTimer_, &QTimer::timeout, this, &TranscriptFollower::pollWrittenTranscript);
}

// Takes the pointer by reference to null the member itself, which hasTelemetryTimer() and
// transcriptWritten() test. deleteLater() keeps the object alive until control is back in the
// event loop, so a timer can be stopped from its own timeout.
void TranscriptFollower::stopTimer(QTimer*& timer) {
    if (timer == nullptr) return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

void TranscriptFollower::sessionEnded() {
    ended_ = true;
    // The telemetry timer runs on and checks the end itself.
    stopTimer(readGapTimer_);
    if (transcriptWatch_ != nullptr) transcriptWatch_->setPath(std::nullopt);
}

void TranscriptFollower::stop() {
    stopTimer(telemetryTimer_);
    stopTimer(readGapTimer_);
    if (transcriptWatch_ != nullptr) transcriptWatch_->setPath(std::nullopt);
    if (telemetry_ && poller_ != nullptr) {
        // Another session may bind these files now.
        telemetry_->release();
        poller_->stop(*telemetry_);
        // The poller stays a child of this object and is deleted with it. The null only marks the
        // follower as stopped, while telemetry_ is kept, so transcriptPath() still answers.
        poller_ = nullptr;
    }
}

std::optional<std::string> TranscriptFollower::transcriptPath() const {
    return telemetry_ ? telemetry_->boundPath : std::nullopt;
}

void TranscriptFollower::telemetryTick() {
    if (ended_ || !telemetry_ || poller_ == nullptr) return;
    if (refreshQuota_) refreshQuota_();
    // Skipped while the last poll still runs.
    poller_->poll(*telemetry_, now_());
}

void TranscriptFollower::transcriptWritten() {
    // Already due at the end of the gap, which reads this write too.
    if (readGapTimer_ == nullptr || readGapTimer_->isActive()) return;
    // With no earlier read the gap counts as over. If the last one began 20 ms ago, the timer
    // waits the remaining 30 ms; from 50 ms on the read starts at once.
    const qint64 since = lastWrittenRead_.isValid() ? lastWrittenRead_.elapsed() : transcriptReadGapMs;
    if (since >= transcriptReadGapMs) {
        pollWrittenTranscript();
    } else {
        readGapTimer_->start(static_cast<int>(transcriptReadGapMs - since));
    }
}

void TranscriptFollower::pollWrittenTranscript() {
    if (ended_ || !telemetry_ || poller_ == nullptr) return;
    if (poller_->poll(*telemetry_, now_())) {
        // Measures from the start of the read, as poll() returns before the work is done.
        lastWrittenRead_.start();
    } else {
        pollAgain_ = true;  // read once the running poll has ended
    }
}

void TranscriptFollower::applyTelemetry(SessionTelemetry telemetry, const std::optional<TranscriptReading>& reading) {
    if (!telemetry_) return;
    telemetry_ = std::move(telemetry);
    if (transcriptWatch_ != nullptr && !ended_) transcriptWatch_->setPath(telemetry_->boundPath);
    if (pollAgain_) {
        // Cleared before the call, which may set it again. The poller is free by now, so the next
        // poll can start from the telemetry just stored, still subject to the gap.
        pollAgain_ = false;
        transcriptWritten();
    }
    // Runs before the signal, so a listener that asks for resumeID() gets the new one.
    const bool idChanged = refreshResumeID();
    emit polled(reading, idChanged);
}

// True when the id changed at once; Gemini's arrives later on its own.
bool TranscriptFollower::refreshResumeID() {
    const auto path = transcriptPath();
    if (!path || path == resumeIDSourcePath_) return false;
    // Noted before the file is read, so further polls with the same path start no second read.
    resumeIDSourcePath_ = path;
    if (kind_ == SessionKind::gemini) {
        QPointer<TranscriptFollower> self(this);
        const std::string file = *path;
        // The id is in the file's first line; read it off the main thread.
        (void)QtConcurrent::run([self, file] {
            const auto lines = SessionTelemetry::readHead(file, 4096);
            if (lines.empty()) return;
            auto id = TranscriptBinding::geminiResumeID(lines.front());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, file, id = std::move(id)] {
                    // Checked back on the main thread. If another transcript was bound while this
                    // one was being read, the late id belongs to the old file and is dropped.
                    if (!self || self->resumeIDSourcePath_ != file || self->resumeID_ == id) return;
                    self->resumeID_ = id;
                    emit self->resumeIDChanged();
                },
                Qt::QueuedConnection);
        });
        return false;
    }
    auto id = TranscriptBinding::resumeIDFromFileName(kind_, *path);
    if (id == resumeID_) return false;
    resumeID_ = std::move(id);
    return true;
}

}  // namespace orvane
