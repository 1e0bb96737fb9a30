// What a silent agent terminal means, judged from the agent's phase.
#pragma once

#include <optional>

#include "core/activity/transcripts/transcript_reading.hpp"

namespace orvane {

enum class SilenceVerdict {
    needsUser,  // waits for an approval
    finished,   // finished its turn
    unknown,    // the silence says nothing conclusive
};

namespace AgentStatusRule {

[[nodiscard]] constexpr SilenceVerdict verdict(std::optional<AgentPhase> phase) {
    if (!phase) return SilenceVerdict::unknown;
    switch (*phase) {
    case AgentPhase::awaitingApproval: return SilenceVerdict::needsUser;
    case AgentPhase::turnEnded: return SilenceVerdict::finished;
    case AgentPhase::running: break;
    }
    return SilenceVerdict::unknown;
}

}  // namespace AgentStatusRule

}  // namespace orvane
