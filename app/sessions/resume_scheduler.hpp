// A session typing "continue" once a usage limit has lifted. A plan is a
// number: each new plan, and stop(), makes the checks of the one before do
// nothing. The deadline is wall-clock time and timers stop while the machine
// sleeps, so the plan looks at the clock at least every
// ResumePlan::checkInterval rather than trusting one long timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/activity/limits/rate_limit_block.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

class SessionController;

class ResumeScheduler {
public:
    explicit ResumeScheduler(SessionController& session) : session_(session) {}
    ResumeScheduler(const ResumeScheduler&) = delete;
    ResumeScheduler& operator=(const ResumeScheduler&) = delete;

    // The user's "resume.auto"; on unless switched off.
    [[nodiscard]] bool enabled() const;
    // Output that may state a limit; a new block plans the resume. Switched
    // off, limits are not even looked for.
    void readLimit(std::string_view text);
    // Plans "continue" for a new block; false when none is planned (no
    // attempts left, or no usable time). A plan replaces the one before.
    bool schedule(const RateLimitBlock& block);
    // The session closes; resumesAt stays, as the pane shows what was planned.
    void stop();

    [[nodiscard]] const std::optional<RateLimitBlock>& rateLimitBlock() const { return rateLimitBlock_; }
    // When "continue" is due; it stays while the resume waits for an empty
    // input box past that time.
    [[nodiscard]] const std::optional<Date>& resumesAt() const { return resumesAt_; }
    // Resumes sent in this session's life.
    [[nodiscard]] int attempts() const { return attempts_; }
    [[nodiscard]] bool hasTimer() const { return timerActive_; }

private:
    void check(std::uint64_t plan);
    void checkLater(std::uint64_t plan, std::chrono::milliseconds delay);
    void stopTimer();
    [[nodiscard]] bool ready() const;

    SessionController& session_;
    std::optional<RateLimitBlock> rateLimitBlock_;
    std::optional<Date> resumesAt_;
    int attempts_ = 0;
    // The current plan; a check of an older one does nothing.
    std::uint64_t plan_ = 0;
    bool timerActive_ = false;
};

}  // namespace orvane
