/*
 * Holds the rules that turn what is known of an agent into what its session shows: context window,
 * status, model and permission mode. The functions keep no state; the caller passes in the current
 * time and the moments of the user's own switches. The two report guards measure the time since
 * such a switch, so that a late transcript line does not undo it.
 */
#include "core/sessions/agent_status.hpp"

#include <type_traits>

#include "core/agents/model_catalog.hpp"
#include "core/foundation/text.hpp"

namespace orvane::AgentStatus {

// The catalogue hands its context limits to sessions as they are.
static_assert(std::is_same_v<ContextWindows, ModelCatalog::ContextLimits>);

namespace {

// Fractional seconds, negative when `to` lies before `from`.
double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

}  // namespace

std::int64_t contextWindow(const std::optional<std::string>& model, const ContextWindows& known) {
    if (!model) return defaultContextWindow;
    // The order decides: an exact entry beats the hints, and "[1m]" is tested before "gpt", so an
    // unlisted name holding both gives 1,000,000 and not 400,000.
    if (auto it = known.find(*model); it != known.end()) return it->second;
    if (text::contains(*model, "[1m]")) return 1'000'000;
    if (text::contains(*model, "codex") || text::contains(*model, "gpt")) return 400'000;
    return defaultContextWindow;
}

std::int64_t effectiveContextWindow(SessionKind kind, std::int64_t window) {
    // Every kind other than Claude is measured by the Codex budget.
    return ContextWindowBudget::usableLimit(
        window, kind == SessionKind::claude ? ContextWindowBudget::Provider::claude : ContextWindowBudget::Provider::codex);
}

SessionStatus statusForPhase(std::optional<AgentPhase> phase) {
    if (!phase) return SessionStatus::ready;
    switch (*phase) {
    case AgentPhase::running:
        return SessionStatus::ready;
    case AgentPhase::awaitingApproval:
        return SessionStatus::waiting;
    case AgentPhase::turnEnded:
        return SessionStatus::idle;
    }
    // Reached only by a value outside the enumerators above.
    return SessionStatus::ready;
}

std::optional<SessionStatus> afterSilence(double secondsSinceOutput, bool userHasInteracted,
                                          std::optional<AgentPhase> phase) {
    // Exactly 6.0 seconds still counts as output flowing. Written as a negation, the test also
    // gives nothing for NaN.
    if (!(secondsSinceOutput > silenceThresholdSeconds)) return std::nullopt;
    return userHasInteracted ? statusForPhase(phase) : SessionStatus::ready;
}

bool isStaleModelReport(std::string_view reported, std::optional<Date> switchedAt,
                        const std::optional<std::string>& switchedFrom, Date now) {
    if (!switchedAt || !switchedFrom) return false;
    // At exactly 120 seconds the old model's report is believed again. Any other model is never
    // stale, however soon it is reported.
    return secondsBetween(*switchedAt, now) < staleModelSeconds && reported == *switchedFrom;
}

std::optional<std::string> modelAfterReport(const std::optional<std::string>& current, std::string_view reported,
                                            bool stale) {
    // An absent current model equals no report, so the first report is shown unless it is stale.
    if (current == reported) return std::nullopt;
    // The transcript names the model without the window suffix the user chose.
    if (current && *current == std::string(reported) + "[1m]") return std::nullopt;
    if (stale) return std::nullopt;
    return std::string(reported);
}

bool acceptsPermissionReport(std::optional<Date> userSwitchedAt, Date now) {
    if (!userSwitchedAt) return true;
    // Exactly 10 seconds is still refused, and so is a `now` that lies before the switch.
    return secondsBetween(*userSwitchedAt, now) > permissionGuardSeconds;
}

}  // namespace orvane::AgentStatus
