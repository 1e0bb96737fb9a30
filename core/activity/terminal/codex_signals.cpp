/*
 * A plain substring search, so text around the phrase does not matter.
 */
#include "core/activity/terminal/codex_signals.hpp"

namespace orvane::CodexSignals {

bool isActionRequired(std::string_view title) { return title.find("Action Required") != std::string_view::npos; }

}  // namespace orvane::CodexSignals
