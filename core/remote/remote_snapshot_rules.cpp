/*
 * Maps a session's plain facts, and a quota window, to the records the phone receives. session is
 * the centre: it copies the simple fields and calls the other functions for the derived ones.
 * question and questionID read the same pending request, so they are both present or both absent.
 */
#include "core/remote/remote_snapshot_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/activity/usage/quota_windows.hpp"
#include "core/foundation/sha256.hpp"

namespace orvane::RemoteSnapshotRules {

// A list stays empty when the session's kind does not offer that setting, so an empty list means
// there is nothing to choose.
Choices choices(const SessionFacts& s) {
    Choices out;
    if (isAgent(s.kind)) out.models = s.configuredModels;
    if ((s.kind == SessionKind::claude || s.kind == SessionKind::codex) && s.effort) out.efforts = s.availableEfforts;
    if (s.kind == SessionKind::claude) out.permissionModes = s.permissionModeCycle;
    return out;
}

RemoteSession session(const SessionFacts& facts) {
    RemoteSession out;
    out.id = facts.id.text();
    out.title = facts.title;
    if (facts.project) {
        out.project = facts.project->name;
        out.projectID = facts.project->id.text();
        out.projectTint = facts.project->tint;
    }
    out.kind = kind(facts.kind);
    out.status = status(facts.status);
    out.needsAttention = facts.needsAttention;
    out.model = facts.model;
    out.effort = facts.effort;
    // Another kind's mode is left out even if the facts hold one.
    if (facts.kind == SessionKind::claude) out.permissionMode = facts.permissionMode;
    Choices offered = choices(facts);
    out.models = std::move(offered.models);
    out.efforts = std::move(offered.efforts);
    out.permissionModes = std::move(offered.permissionModes);
    out.contextPercent = contextPercent(facts.contextUsed, facts.effectiveContextWindow);
    out.lastActivity = facts.lastActivity;
    out.question = question(facts.pendingRequest);
    out.questionID = questionID(facts.waitID, facts.pendingRequest);
    return out;
}

std::optional<double> contextPercent(std::optional<std::int64_t> used, std::int64_t window) {
    if (!used) return std::nullopt;
    // With a window of 200000, 50000 used gives 25, and 300000 gives 150, cut to 100 below. A
    // window of 0 counts as 1, which keeps the division finite.
    const double percent = static_cast<double>(*used) / static_cast<double>(std::max<std::int64_t>(window, 1)) * 100.0;
    return std::min(percent, 100.0);
}

RemoteSession::Status status(SessionStatus status) {
    using S = RemoteSession::Status;
    switch (status.which()) {
        case SessionStatus::Case::ready: return S::ready;
        case SessionStatus::Case::working: return S::working;
        case SessionStatus::Case::waiting: return S::waiting;
        case SessionStatus::Case::idle: return S::idle;
        case SessionStatus::Case::done: return S::done;
        case SessionStatus::Case::failed: return S::failed;
    }
    return S::ready;
}

RemoteSession::Kind kind(SessionKind kind) {
    // A kind whose text the wire does not know reads as shell.
    return fromRawValue<RemoteSession::Kind>(rawValue(kind)).value_or(RemoteSession::Kind::shell);
}

std::optional<std::string> question(const std::optional<ApprovalPolicy::Request>& request) {
    if (!request) return std::nullopt;
    if (request->detail.empty()) return request->toolName;
    return request->toolName + ": " + request->detail;
}

// Wait 7 gives "7-" and the hex digest. The number keeps two waits apart even when they ask for
// the very same thing.
std::optional<std::string> questionID(std::uint64_t waitID, const std::optional<ApprovalPolicy::Request>& request) {
    if (!request) return std::nullopt;
    // The NUL keeps "ab" + "c" apart from "a" + "bc".
    std::string named = request->toolName;
    named += '\0';
    named += request->detail;
    return std::to_string(waitID) + "-" + Sha256::hex(named);
}

RemoteQuota quota(const QuotaWindow& window) {
    RemoteQuota out;
    out.id = window.id();
    out.label = title(window);
    // NaN has to be caught first: it compares false with both bounds, so clamp would hand it back
    // unchanged. Positive infinity becomes 100.
    out.percent = std::isnan(window.percent) ? 0.0 : std::clamp(window.percent, 0.0, 100.0);
    out.resetsAt = window.resetsAt;
    return out;
}

}  // namespace orvane::RemoteSnapshotRules
