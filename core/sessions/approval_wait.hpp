// When an agent waits for the user's approval, read from what it shows: its
// own prompt on the screen, the window title Codex and Gemini set while the
// prompt stands, and the transcript's phase. A wait these confirm shows at
// once and holds while the prompt stands; without them the status follows
// the silence rule.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::ApprovalWait {

// Codex blinks its title about once a second while it asks: a wait it
// claimed holds this long after its last "Action Required".
inline constexpr double titleBlinkHoldSeconds = 2.5;
// Right after the user answers, the agent's prompt and title may still ask
// until it redraws; they claim no new wait for this long.
inline constexpr double answerSettleSeconds = 1.0;
// The rows, counted from the bottom, the prompt is looked for in.
inline constexpr int promptRows = 24;

// The agent's own approval prompt among the visible rows: its question and
// its first choice.
[[nodiscard]] bool promptOnScreen(SessionKind kind, std::span<const std::string> rows);

// Codex and Gemini title the window "Action Required" (Gemini: "✋ Action
// Required (<folder>)") while their prompt stands.
[[nodiscard]] bool titleAsks(SessionKind kind, std::string_view title);

// Whether the title still asks: the newest one does, or, for Codex, one did
// within titleBlinkHoldSeconds (its blink shows the task's title between).
[[nodiscard]] bool titleStillAsks(SessionKind kind, bool newestAsks, std::optional<double> secondsSinceLastAsk);

struct Evidence {
    SessionKind kind = SessionKind::claude;
    bool promptOnScreen = false;
    // The newest title asks, or (Codex) asked within titleBlinkHoldSeconds.
    bool titleAsks = false;
    std::optional<AgentPhase> phase;
    bool userHasInteracted = false;
    // Since the user last answered a wait; nothing before the first answer.
    std::optional<double> secondsSinceAnswer;
};

// The agent waits for the user now: the title says so, or its prompt is on
// screen while the transcript ends in a tool call. A tool call alone is no
// proof (allowed tools run without asking), nor is a prompt alone (the
// screen may be an old one scrolled into view). Only for a session the user
// has typed into (nobody asked anything of an untouched one), and not while
// an answer settles.
[[nodiscard]] bool waits(const Evidence& evidence);
// A wait holds, whatever the silence says, while the prompt stands or the
// title still asks.
[[nodiscard]] bool holds(const Evidence& evidence);

// The keys the kind's prompt takes: Claude and Gemini choose with Enter or
// the first entry, Codex with "y"; Escape refuses in all three.
[[nodiscard]] std::string keystrokes(SessionKind kind, ApprovalPolicy::Decision decision);

}  // namespace orvane::ApprovalWait
