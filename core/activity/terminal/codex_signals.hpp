// What the Codex agent's window title says about it.
#pragma once

#include <string_view>

namespace orvane::CodexSignals {

// The agent waits for the user: the title holds "Action Required" (this case).
[[nodiscard]] bool isActionRequired(std::string_view title);

}  // namespace orvane::CodexSignals
