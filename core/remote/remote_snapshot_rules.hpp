// How one session and one quota window read on the phone. The store hands in
// what a session shows, as plain facts, and gets the wire's record back; the
// choices offered here are also the only values a command may set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"
#include "core/remote/remote_wire.hpp"

namespace orvane::RemoteSnapshotRules {

struct ProjectFacts {
    std::string name;
    Uuid id;
    std::int64_t tint = 0;  // the project's colour index
};

// What a session shows, read by the store.
struct SessionFacts {
    Uuid id;
    std::string title;
    // None once the project is gone.
    std::optional<ProjectFacts> project;
    SessionKind kind = SessionKind::shell;
    SessionStatus status = SessionStatus::ready;
    bool needsAttention = false;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::string> permissionMode;
    // The agent configuration's models for the kind; empty without one.
    std::vector<std::string> configuredModels;
    std::vector<std::string> availableEfforts;
    std::vector<std::string> permissionModeCycle;
    std::optional<std::int64_t> contextUsed;
    std::int64_t effectiveContextWindow = 0;
    Date lastActivity{};
    std::optional<ApprovalPolicy::Request> pendingRequest;
    std::uint64_t waitID = 0;
};

struct Choices {
    std::vector<std::string> models;
    std::vector<std::string> efforts;
    std::vector<std::string> permissionModes;
    bool operator==(const Choices&) const = default;
};

// Models for the three agents; efforts for Claude and Codex once their level
// is known; permission modes for Claude alone.
[[nodiscard]] Choices choices(const SessionFacts& session);

[[nodiscard]] RemoteSession session(const SessionFacts& facts);

// Used ÷ max(window, 1) × 100, at most 100, not rounded; none without a
// count. Finite for every pair of counts, so it never spoils a snapshot.
[[nodiscard]] std::optional<double> contextPercent(std::optional<std::int64_t> used, std::int64_t window);
// Every exit code fails alike.
[[nodiscard]] RemoteSession::Status status(SessionStatus status);
[[nodiscard]] RemoteSession::Kind kind(SessionKind kind);
// "Write: a.txt", or the tool alone when the detail is empty.
[[nodiscard]] std::optional<std::string> question(const std::optional<ApprovalPolicy::Request>& request);
// The wait's number and a digest of its request: an answer carrying it is
// for that one question and no later one.
[[nodiscard]] std::optional<std::string> questionID(std::uint64_t waitID,
                                                    const std::optional<ApprovalPolicy::Request>& request);

// The window's title as its label; the percentage held to 0…100 (a value
// that is no number counts as 0), so one odd reading cannot make the whole
// snapshot unwritable.
[[nodiscard]] RemoteQuota quota(const QuotaWindow& window);

}  // namespace orvane::RemoteSnapshotRules
