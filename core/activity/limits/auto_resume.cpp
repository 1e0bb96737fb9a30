/*
 * Works out the resume moment and the attempt limit without keeping any state: the caller supplies
 * the current time and the attempts made so far.
 */
#include "core/activity/limits/auto_resume.hpp"

#include <algorithm>

namespace orvane::RateLimitSignals {

std::optional<Date> resumeDate(const RateLimitBlock& block, std::optional<Date> quotaResetsAt, Date now) {
    const Date horizon = now + std::chrono::duration<double>(maxHorizon);
    std::optional<Date> chosen;
    for (const std::optional<Date>& candidate : {block.resumeAt(), quotaResetsAt}) {
        // Each moment is judged separately, so one beyond the horizon does not spoil the other.
        if (!candidate || *candidate > horizon) continue;
        if (!chosen || *candidate > *chosen) chosen = candidate;
    }
    if (!chosen) return std::nullopt;
    const auto margin = std::chrono::duration<double>(safetyMargin);
    // A reset that passed ten minutes ago yields now plus 90 seconds.
    return std::max(now + margin, *chosen + margin);
}

bool shouldAutoResume(const RateLimitBlock& block, int attempts, int maxAttempts) {
    if (attempts < 0 || maxAttempts < 1) return false;
    const int limit = block.confidence() == RateLimitBlock::Confidence::certain ? maxAttempts : 1;
    return attempts < limit;
}

}  // namespace orvane::RateLimitSignals
