// When a session blocked by a usage limit types "continue": the quota
// window that bounds the wait, and how long to sleep before looking again.
// The resume time is wall-clock time, and timers stop while the machine
// sleeps, so no wait is longer than checkInterval: a check after a suspend
// sees the clock and acts at once.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::ResumePlan {

// Automatic resumes of a certain block in a session's life.
inline constexpr int maxAttempts = 3;
inline constexpr std::chrono::milliseconds checkInterval{30'000};

// Only Claude and Codex have quota windows.
[[nodiscard]] bool readsQuotaWindows(SessionKind kind);

// The reset time of the first window of the session's agent that has not
// reset yet (a window without a time qualifies and gives none); nothing for
// other kinds or when no window qualifies.
[[nodiscard]] std::optional<Date> quotaResetsAt(SessionKind kind, std::span<const QuotaWindow> windows, Date now);

// How long to wait before looking again while the resume time lies ahead:
// until then, at most checkInterval, at least 1 ms; nothing once it is due.
[[nodiscard]] std::optional<std::chrono::milliseconds> waitBeforeDue(Date now, Date resumeAt);

}  // namespace orvane::ResumePlan
