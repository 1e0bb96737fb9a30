/*
 * Finds usage limits in an agent's output and types the prompt that continues its work afterwards.
 * readLimit() hands a new block to schedule(), which works out a date and calls check(); check()
 * arms itself again through checkLater() until the date has passed and the input box is empty,
 * then types through the session's AgentTyping. A pending timer is not stopped when a plan ends:
 * it still fires, and finds that plan_ has moved on.
 */
#include "app/sessions/resume_scheduler.hpp"

#include <QPointer>

#include "app/sessions/session_controller.hpp"
#include "core/activity/limits/auto_resume.hpp"
#include "core/activity/limits/terminal_limits.hpp"
#include "core/sessions/resume_plan.hpp"

namespace orvane {

bool ResumeScheduler::enabled() const {
    const auto& hooks = session_.hooks();
    return hooks.autoResumeEnabled ? hooks.autoResumeEnabled() : true;
}

void ResumeScheduler::readLimit(std::string_view text) {
    if (!enabled()) return;
    const TimeZone& zone = session_.zone();
    auto block = RateLimitSignals::detectInTerminalText(text, session_.inputs().now(), Calendar(zone), zone);
    // The same limit drawn again does not start the plan over.
    if (!block || rateLimitBlock_ == block) return;
    rateLimitBlock_ = std::move(block);
    // schedule() emits changed() itself when it plans.
    if (!schedule(*rateLimitBlock_)) emit session_.changed();
}

bool ResumeScheduler::schedule(const RateLimitBlock& block) {
    // An earlier plan keeps running.
    if (!RateLimitSignals::shouldAutoResume(block, attempts_, ResumePlan::maxAttempts)) return false;
    const Date now = session_.inputs().now();
    const SessionKind kind = session_.kind();
    std::optional<Date> quotaResetsAt;
    if (ResumePlan::readsQuotaWindows(kind) && session_.hooks().quotaWindows) {
        const auto windows = session_.hooks().quotaWindows();
        quotaResetsAt = ResumePlan::quotaResetsAt(kind, windows, now);
    }
    const auto at = RateLimitSignals::resumeDate(block, quotaResetsAt, now);
    if (!at) return false;  // the block stays shown
    const std::uint64_t plan = ++plan_;
    resumesAt_ = at;
    timerActive_ = true;
    // check() reads plan_ and resumesAt_, so both are set first; a date already due is acted on
    // within this call.
    check(plan);
    emit session_.changed();
    return true;
}

void ResumeScheduler::checkLater(std::uint64_t plan, std::chrono::milliseconds delay) {
    // This object lives as long as its session.
    QPointer<SessionController> self(&session_);
    session_.runLater(delay, [self, this, plan] {
        if (self) check(plan);
    });
}

void ResumeScheduler::stopTimer() {
    ++plan_;
    timerActive_ = false;
}

void ResumeScheduler::stop() { stopTimer(); }

// "continue" would land in the user's draft or answer a permission prompt.
bool ResumeScheduler::ready() const {
    // No input box on screen gives nullopt, which differs from the empty string, so only a box
    // that is present and empty passes.
    return !session_.pendingRequest() && session_.typing().draftText() == std::optional<std::string>(std::string());
}

void ResumeScheduler::check(std::uint64_t plan) {
    if (plan != plan_ || !resumesAt_) return;
    if (auto wait = ResumePlan::waitBeforeDue(session_.inputs().now(), *resumesAt_)) {
        checkLater(plan, *wait);
        return;
    }
    if (session_.hasExited() || !enabled()) {
        // The block stays shown.
        stopTimer();
        resumesAt_.reset();
        emit session_.changed();
        return;
    }
    if (!ready()) {
        checkLater(plan, ResumePlan::checkInterval);
        return;
    }
    // All state is settled before typing, because sendLine() may end the session and this object
    // with it. Clearing the block lets the same limit be planned again later.
    stopTimer();
    resumesAt_.reset();
    ++attempts_;
    rateLimitBlock_.reset();
    QPointer<SessionController> self(&session_);
    session_.typing().sendLine("continue");
    if (!self) return;
    if (session_.hooks().notifyResumed) session_.hooks().notifyResumed(session_.displayTitle());
    emit session_.changed();
}

}  // namespace orvane
