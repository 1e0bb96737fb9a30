// What the newest lines of an agent's transcript say about the agent: the
// snapshot shared by the Claude, Codex and Gemini readers and by the status
// rule. A nil field means the lines given did not supply it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

enum class AgentPhase {
    running,           // working, or the newest evidence is a prompt or tool result
    awaitingApproval,  // the newest assistant message ends in a tool call
    turnEnded,         // answered; waits for the next prompt
};

struct TranscriptReading {
    std::optional<std::string> model;
    std::optional<std::int64_t> contextUsed;
    std::optional<std::int64_t> contextWindow;
    std::optional<std::string> permissionMode;
    std::optional<AgentPhase> phase;
    std::optional<std::string> sessionTitle;
    std::optional<std::string> pendingToolName;
    // What the pending tool acts on; may be empty.
    std::optional<std::string> pendingToolTarget;
    // The phase is a turn the user ended (refused a tool, or interrupted):
    // the agent prints nothing more, so the turn's end need not wait for
    // silence.
    bool endedByUser = false;

    bool operator==(const TranscriptReading&) const = default;
};

namespace ContextWindowBudget {

enum class Provider { claude, codex };

// The part of a reported window an agent can really use: Claude compacts at
// four fifths of its window, Codex reports what it can use.
[[nodiscard]] constexpr std::int64_t usableLimit(std::int64_t reportedWindow, Provider provider) {
    if (reportedWindow < 1) return 0;
    if (provider == Provider::codex) return reportedWindow;
    // floor(4w / 5) without forming 4w, which overflows for large windows.
    return reportedWindow / 5 * 4 + reportedWindow % 5 * 4 / 5;
}

}  // namespace ContextWindowBudget

}  // namespace orvane
