// The session typing "continue" once a usage limit has lifted. A plan is a
// number: each new plan, and terminate(), makes the checks of the one before
// do nothing. The deadline is wall-clock time and timers stop while the
// machine sleeps, so the plan looks at the clock at least every
// ResumePlan::checkInterval rather than trusting one long timer.
#include <QPointer>

#include "app/sessions/session_controller.hpp"
#include "core/activity/limits/auto_resume.hpp"
#include "core/sessions/resume_plan.hpp"

namespace orvane {

bool SessionController::autoResumeEnabled() const {
    return hooks_.autoResumeEnabled ? hooks_.autoResumeEnabled() : true;
}

bool SessionController::scheduleResume(const RateLimitBlock& block) {
    // An earlier plan keeps running.
    if (!RateLimitSignals::shouldAutoResume(block, resumeAttempts_, ResumePlan::maxAttempts)) return false;
    const Date now = inputs_.now();
    std::optional<Date> quotaResetsAt;
    if (ResumePlan::readsQuotaWindows(kind_) && hooks_.quotaWindows) {
        const auto windows = hooks_.quotaWindows();
        quotaResetsAt = ResumePlan::quotaResetsAt(kind_, windows, now);
    }
    const auto at = RateLimitSignals::resumeDate(block, quotaResetsAt, now);
    if (!at) return false;  // the block stays shown
    const std::uint64_t plan = ++resumePlan_;
    resumesAt_ = at;
    resumeTimerActive_ = true;
    checkResume(plan);
    emit changed();
    return true;
}

void SessionController::checkResumeLater(std::uint64_t plan, std::chrono::milliseconds delay) {
    QPointer<SessionController> self(this);
    runLater(delay, [self, plan] {
        if (self) self->checkResume(plan);
    });
}

void SessionController::stopResumeTimer() {
    ++resumePlan_;
    resumeTimerActive_ = false;
}

// "continue" would land in the user's draft or answer a permission prompt.
bool SessionController::readyToResume() const {
    return !pendingRequest_ && draftText() == std::optional<std::string>(std::string());
}

void SessionController::checkResume(std::uint64_t plan) {
    if (plan != resumePlan_ || !resumesAt_) return;
    if (auto wait = ResumePlan::waitBeforeDue(inputs_.now(), *resumesAt_)) {
        checkResumeLater(plan, *wait);
        return;
    }
    if (hasExited_ || !autoResumeEnabled()) {
        // The block stays shown.
        stopResumeTimer();
        resumesAt_.reset();
        emit changed();
        return;
    }
    if (!readyToResume()) {
        checkResumeLater(plan, ResumePlan::checkInterval);
        return;
    }
    stopResumeTimer();
    resumesAt_.reset();
    ++resumeAttempts_;
    rateLimitBlock_.reset();
    QPointer<SessionController> self(this);
    sendLine("continue");
    if (!self) return;
    if (hooks_.notifyResumed) hooks_.notifyResumed(displayTitle());
    emit changed();
}

}  // namespace orvane
