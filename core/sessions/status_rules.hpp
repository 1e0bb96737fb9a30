// How the terminal's signals move a session's status: printable output, the
// bell, the user's typing and status changes that call for the user.
#pragma once

#include <optional>
#include <string_view>

#include "core/model/session_status.hpp"

namespace orvane::SessionStatusRules {

// Output only wakes a resting session (ready, waiting, idle) within this
// long of the user's last key that may start a turn; an agent redrawing its
// screen on its own, or echoing a draft, is no sign of work.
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
// Typing that may start work: in an agent only Enter does (it sends the
// prompt or answers a choice); editing a draft is no work. Every key of a
// shell or service may.
[[nodiscard]] bool startsTurn(bool isAgent, std::string_view input);

struct AfterTyping {
    // Answers the current wait: its pending request is dropped.
    bool answersWait = false;
    // The user's first key in this session.
    bool firstInteraction = false;
    // The new status; nothing when it stays.
    std::optional<SessionStatus> status;
    bool operator==(const AfterTyping&) const = default;
};
// Typing answers a waiting session once per wait; a key that may start a
// turn wakes a ready session (it now works for the user), a key that edits
// a draft does not.
[[nodiscard]] AfterTyping afterTyping(SessionStatus status, bool userHasInteracted, bool waitAnswered,
                                      bool startsTurn);

// A transcript line that shows the agent at work starts a turn the user's
// keys did not (an approval answered with one key, a queued prompt): a
// resting agent the user has typed into works, unless a wait holds (its
// prompt still stands). Nothing otherwise.
[[nodiscard]] std::optional<SessionStatus> afterTranscriptWork(SessionStatus status, bool userHasInteracted,
                                                               bool waitHolds);

}  // namespace orvane::SessionStatusRules
