// How the terminal's signals move a session's status: printable output, the
// bell, the user's typing and status changes that call for the user.
#pragma once

#include <optional>
#include <string_view>

#include "core/model/session_status.hpp"

namespace orvane::SessionStatusRules {

// Output only wakes a resting session (ready, waiting, idle) within this
// long of the user's last key press; an agent redrawing its screen on its
// own is no sign of work.
inline constexpr double outputWakeWindowSeconds = 2.0;

struct Session {
    SessionStatus status = SessionStatus::ready;
    bool isAgent = false;
    // The user has typed into the session at least once.
    bool userHasInteracted = false;
};

// The status printable output sets; nothing when it stays as it is.
[[nodiscard]] std::optional<SessionStatus> afterOutput(const Session& session, double secondsSinceInput);
// An agent nobody has typed into yet only rings to draw its screen.
[[nodiscard]] SessionStatus afterBell(const Session& session);
// A session that worked for the user and then stops (waits, ends, fails)
// asks for the user once, until that is acknowledged.
[[nodiscard]] bool callsForAttention(SessionStatus from, SessionStatus to, bool userHasInteracted,
                                     bool needsAttention);

// Input that counts as the user's typing: anything but an escape sequence
// (arrow and function keys are no typing).
[[nodiscard]] bool isTyping(std::string_view input);

struct AfterTyping {
    // Answers the current wait: its pending request is dropped.
    bool answersWait = false;
    // The user's first key in this session.
    bool firstInteraction = false;
    // The new status; nothing when it stays.
    std::optional<SessionStatus> status;
    bool operator==(const AfterTyping&) const = default;
};
// Typing answers a waiting session once per wait, and the first key wakes a
// ready agent (it now works for the user).
[[nodiscard]] AfterTyping afterTyping(SessionStatus status, bool userHasInteracted, bool waitAnswered);

}  // namespace orvane::SessionStatusRules
