// Reading Codex rollout lines: the live state of a session from the newest
// lines, and which project a rollout belongs to from its first lines.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/transcripts/transcript_reading.hpp"

namespace orvane::CodexTranscript {

// Lines in file order (the first may be a fragment). Gives phase (running or
// turnEnded only), model, context used, context window and title, each from
// the newest line that supplies it; never a permission mode. The pending tool
// is the newest call of the current turn without an output: its name, and
// its command and justification (a patch: its first file). Nothing when no
// field was found.
[[nodiscard]] std::optional<TranscriptReading> parse(std::span<const std::string> lines);

// Whether the first working folder named in the rollout's first lines is
// exactly `projectPath` (no normalisation). A line cut short still answers
// through its raw text.
[[nodiscard]] bool belongsToProject(std::span<const std::string> headLines, std::string_view projectPath);

// The string value of `key` read from raw JSON text without parsing it, so
// that cut or malformed lines still answer. Only the first occurrence of the
// quoted key is tried, at any depth. A backslash keeps the character after it
// as it is (escapes are not decoded). Nothing when that occurrence is not
// followed by a complete string value.
[[nodiscard]] std::optional<std::string> rawStringValue(std::string_view key, std::string_view line);

}  // namespace orvane::CodexTranscript
