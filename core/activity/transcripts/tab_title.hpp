// Session tab titles from what a conversation is about. A title is one line
// of at most 48 characters with single spaces and is never empty; every
// function answers nothing when it finds nothing usable, so the caller keeps
// the title it has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/json_fwd.hpp"

namespace orvane::TabTitle {

inline constexpr std::size_t maxLength = 48;

// Any text as a title: whitespace runs become single spaces; a longer text is
// cut, at a word when that keeps at least 24 characters, and ends in "…".
[[nodiscard]] std::optional<std::string> clean(std::string_view text);

// A window title set by the Claude agent, without its status glyph; nothing
// for the agent's default title, a command line or a shell's path.
[[nodiscard]] std::optional<std::string> fromClaudeOSC(std::string_view title);

// The first sentence of 20 characters or more of a Codex progress message.
[[nodiscard]] std::optional<std::string> fromCodexAgentMessageLine(std::string_view line);

// The prompt of a Claude user line; nothing for tool results, meta and
// sidechain lines and system inserts.
[[nodiscard]] std::optional<std::string> fromClaudeUserLine(std::string_view line);

namespace detail {
// fromClaudeUserLine over a line already parsed.
[[nodiscard]] std::optional<std::string> fromClaudeUserObject(const json::Object& line);
// The text of a Claude message: a string content, or the "text" of its first
// text block.
[[nodiscard]] std::optional<std::string_view> claudeMessageText(const json::Object& message);
}  // namespace detail

}  // namespace orvane::TabTitle
