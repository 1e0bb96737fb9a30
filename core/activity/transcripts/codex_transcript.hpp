// Reading Codex rollout lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::CodexTranscript {

// The string value of `key` read from raw JSON text without parsing it, so
// that cut or malformed lines still answer. Only the first occurrence of the
// quoted key is tried, at any depth. A backslash keeps the character after it
// as it is (escapes are not decoded). Nothing when that occurrence is not
// followed by a complete string value.
[[nodiscard]] std::optional<std::string> rawStringValue(std::string_view key, std::string_view line);

}  // namespace orvane::CodexTranscript
