// What an agent session shows from its transcript: the context window of a
// model, the part of it the pane's gauge measures against, the status a
// silent agent takes from its last phase, and the guards that keep a fresh
// switch by the user from being undone by an older transcript line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

namespace orvane::AgentStatus {

// Seconds without output after which the status follows the transcript.
inline constexpr double silenceThresholdSeconds = 6.0;
// How long after a model switch the old model's reports are not believed.
inline constexpr double staleModelSeconds = 120.0;
// How long after the user's own permission-mode switch the transcript's is
// ignored.
inline constexpr double permissionGuardSeconds = 10.0;
inline constexpr std::int64_t defaultContextWindow = 200'000;

// Context windows by model id, as the agents' catalogues give them.
using ContextWindows = std::map<std::string, std::int64_t, std::less<>>;

// The known table first (exact name), then the name's hints ("[1m]", "codex",
// "gpt"), else the default; no name gives the default.
[[nodiscard]] std::int64_t contextWindow(const std::optional<std::string>& model, const ContextWindows& known);
// What the gauge measures against: Claude compacts at four fifths.
[[nodiscard]] std::int64_t effectiveContextWindow(SessionKind kind, std::int64_t window);

// The status of the agent's last phase; no phase yet reads as ready.
[[nodiscard]] SessionStatus statusForPhase(std::optional<AgentPhase> phase);
// The status tick: after more than the threshold of silence, the phase's
// status once the user has typed, else ready; nothing while output flows.
[[nodiscard]] std::optional<SessionStatus> afterSilence(double secondsSinceOutput, bool userHasInteracted,
                                                        std::optional<AgentPhase> phase);

// Whether a reported model is the one the user switched away from less than
// staleModelSeconds ago.
[[nodiscard]] bool isStaleModelReport(std::string_view reported, std::optional<Date> switchedAt,
                                      const std::optional<std::string>& switchedFrom, Date now);
// The model to show after a report: the report, unless it is the current
// model without its "[1m]" suffix or a stale report; nothing when unchanged.
[[nodiscard]] std::optional<std::string> modelAfterReport(const std::optional<std::string>& current,
                                                          std::string_view reported, bool stale);
// Whether the transcript's permission mode may replace the shown one.
[[nodiscard]] bool acceptsPermissionReport(std::optional<Date> userSwitchedAt, Date now);

}  // namespace orvane::AgentStatus
