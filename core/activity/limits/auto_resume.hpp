// When, and whether, to type "continue" into an agent that a usage limit
// stopped: the later of the message's and the quota window's reset moments
// plus a margin, within a week; at most one attempt for a guessed block.
#pragma once

#include <optional>

#include "core/activity/limits/rate_limit_block.hpp"
#include "core/foundation/time.hpp"

namespace orvane::RateLimitSignals {

inline constexpr double safetyMargin = 90;       // seconds added to the chosen moment
inline constexpr double maxHorizon = 604'800;    // reset moments later than now + 7 days are ignored

// Never earlier than now + safetyMargin; nothing without a usable moment.
[[nodiscard]] std::optional<Date> resumeDate(const RateLimitBlock& block, std::optional<Date> quotaResetsAt, Date now);

// maxAttempts for a certain block, one for a likely one.
[[nodiscard]] bool shouldAutoResume(const RateLimitBlock& block, int attempts, int maxAttempts);

}  // namespace orvane::RateLimitSignals
