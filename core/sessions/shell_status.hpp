// Whether a shell or service session is busy, from who holds its terminal:
// the shell itself at its prompt, or a command it started. Output alone says
// nothing (a prompt is output too), so these sessions follow the terminal's
// foreground process group instead of the output rules of agents.
#pragma once

#include <cstdint>
#include <optional>

#include "core/model/session_status.hpp"

namespace orvane::ShellStatus {

// The status after a look at the terminal: `shellProcess` is the session's
// own process (its process group leader), `foregroundGroup` the terminal's
// foreground process group, 0 or less when it could not be read. Nothing
// when the status stays. A wait (a bell) lasts until the user answers it, and
// an ended session keeps its end.
[[nodiscard]] std::optional<SessionStatus> afterForegroundCheck(SessionStatus status, std::int64_t shellProcess,
                                                                std::int64_t foregroundGroup);

}  // namespace orvane::ShellStatus
