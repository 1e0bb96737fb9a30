// The live reading of a Claude session from the newest lines of its
// transcript: phase, model, context used, permission mode, title and the tool
// that waits for approval.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/activity/transcripts/transcript_reading.hpp"

namespace orvane::ClaudeTranscript {

// Lines in file order; each field comes from the newest line that supplies
// it. Sub-agent (sidechain) lines count for nothing. Nothing when no field
// was found.
[[nodiscard]] std::optional<TranscriptReading> parse(std::span<const std::string> lines);

// Whether the first real prompt of a transcript was "/clear", i.e. the file
// continues a cleared session.
[[nodiscard]] bool isClearSuccessor(std::span<const std::string> headLines);

}  // namespace orvane::ClaudeTranscript
