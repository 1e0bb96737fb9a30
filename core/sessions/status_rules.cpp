/*
 * Decides status changes from a session's current status and flags, in functions that store
 * nothing and return the change instead of making it. isResting is the shared test: output and
 * transcript lines wake idle, waiting and ready sessions only under conditions.
 */
#include "core/sessions/status_rules.hpp"

namespace orvane::SessionStatusRules {
namespace {

bool isResting(SessionStatus status) {
    using C = SessionStatus::Case;
    return status.which() == C::idle || status.which() == C::waiting || status.which() == C::ready;
}

}  // namespace

std::optional<SessionStatus> afterOutput(const Session& session, double secondsSinceInput) {
    // At exactly 2.0 s output still wakes a resting session; a session already working gets past
    // this test and drops out below when its target is the same.
    if (isResting(session.status) && secondsSinceInput > outputWakeWindowSeconds) return std::nullopt;
    const SessionStatus target =
        session.isAgent && !session.userHasInteracted ? SessionStatus::ready : SessionStatus::working;
    if (target == session.status) return std::nullopt;
    return target;
}

SessionStatus afterBell(const Session& session) {
    return session.isAgent && !session.userHasInteracted ? SessionStatus::ready : SessionStatus::waiting;
}

bool callsForAttention(SessionStatus from, SessionStatus to, bool userHasInteracted, bool needsAttention) {
    return from == SessionStatus::working && to != SessionStatus::ready && userHasInteracted && !needsAttention;
}

bool isTyping(std::string_view input) { return !input.empty() && input.front() != '\x1B'; }

bool startsTurn(bool isAgent, std::string_view input) {
    // The Enter may stand anywhere in the input, so text with a carriage return in its middle
    // counts as well.
    return isTyping(input) && (!isAgent || input.find('\r') != std::string_view::npos);
}

AfterTyping afterTyping(SessionStatus status, bool userHasInteracted, bool waitAnswered, bool startsTurn) {
    AfterTyping after;
    // A wait is reported as answered while the status itself is left alone; a ready session is the
    // one case that changes status here.
    after.answersWait = status == SessionStatus::waiting && !waitAnswered;
    after.firstInteraction = !userHasInteracted;
    if (startsTurn && status == SessionStatus::ready) after.status = SessionStatus::working;
    return after;
}

std::optional<SessionStatus> afterTranscriptWork(SessionStatus status, bool userHasInteracted, bool waitHolds) {
    if (!userHasInteracted || !isResting(status)) return std::nullopt;
    if (waitHolds && status == SessionStatus::waiting) return std::nullopt;
    return SessionStatus::working;
}

}  // namespace orvane::SessionStatusRules
