// Reads the Claude agent's confirmation of a model switch ("Set model to
// Opus 4.1") off its screen and turns the label into a model identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::ClaudeModelSwitch {

// Output text with escape sequences and several lines: the first line that
// names a model.
[[nodiscard]] std::optional<std::string> detectInTerminalText(std::string_view text);
// One line of plain text.
[[nodiscard]] std::optional<std::string> detectInLine(std::string_view line);
// "Opus 4.1" → "claude-opus-4.1", "sonnet" → "claude-sonnet", a full
// "claude-…" identifier as it is (lower-cased); nothing for other labels.
[[nodiscard]] std::optional<std::string> identifier(std::string_view label);

}  // namespace orvane::ClaudeModelSwitch
