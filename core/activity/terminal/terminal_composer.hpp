// Reads what the user has typed into an agent's input box but not sent, from
// the bottom rows of the screen, so that a prompt typed on the user's behalf
// can move the draft aside and put it back.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace orvane::TerminalComposer {

// Rows top to bottom, trailing blanks trimmed. Nothing when no input box is
// found; the empty string when it is empty or shows the agent's placeholder.
// Lines the terminal wrapped are joined; real line breaks stay line feeds.
[[nodiscard]] std::optional<std::string> draft(std::span<const std::string> visibleRows);

}  // namespace orvane::TerminalComposer
