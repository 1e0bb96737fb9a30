// Codex's config.toml read and written as flat lines, for its top-level
// keys only: everything from the first table header on belongs to tables
// (profiles and the like), which neither the reader nor the writer touches.
// Text in, text out; nothing here touches the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::CodexConfig {

// The keys the configuration panel edits.
inline constexpr std::string_view modelKey = "model";
inline constexpr std::string_view effortKey = "model_reasoning_effort";
inline constexpr std::string_view approvalKey = "approval_policy";

// The first top-level line of the key: the value is trimmed, a "#" outside
// quotes starts a comment, and double quotes around it go (single quotes
// stay). Nothing for text that is not UTF-8.
[[nodiscard]] std::optional<std::string> value(std::string_view configText, std::string_view key);

// The text with every top-level line of the key removed and, with a value,
// `key = "value"` as the very first line; all other lines keep their order
// and a final line feed stays. No text (a missing file) starts from no lines.
[[nodiscard]] std::string withValue(const std::optional<std::string_view>& configText, std::string_view key,
                                    const std::optional<std::string_view>& value);

// Only these keys and values plain enough to need no TOML escaping are
// written, so no value can add a line or a table.
[[nodiscard]] bool isEditableKey(std::string_view key);
[[nodiscard]] bool isSafeValue(std::string_view value);

}  // namespace orvane::CodexConfig
