// Files dropped on a terminal become typed text: each path single-quoted for
// the shell, so the agent or shell reads it as one word.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace orvane::DroppedPaths {

// The paths quoted ('…', a quote inside written '\''), joined by one space,
// with one space after the last and no Return. Nothing for an empty list,
// and nothing at all when any path is invalid UTF-8 or holds a control
// character (C0, DEL, C1): typed, a newline or escape would submit or edit
// the agent's prompt.
[[nodiscard]] std::optional<std::string> typedText(std::span<const std::string> paths);

}  // namespace orvane::DroppedPaths
