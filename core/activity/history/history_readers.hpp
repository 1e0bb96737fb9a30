// Line readers of the session history, one per agent: each looks for its
// markers in the head or tail of a raw line and decodes the line only when it
// may carry a prompt, a title or session metadata.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/history/session_scan.hpp"
#include "core/foundation/json_fwd.hpp"

namespace orvane::SessionHistory {

void absorbClaudeLine(std::string_view line, Scan& scan);
void absorbCodexLine(std::string_view line, Scan& scan);
void absorbGeminiLine(std::string_view line, Scan& scan);

// Whether a line with this head may carry a user prompt for the reader: its
// cheap first test, before any decoding. A line it rejects notes no prompt.
[[nodiscard]] bool claudePromptHead(std::string_view head);
[[nodiscard]] bool codexPromptHead(std::string_view head);

// The text of a decoded Claude line's message: its string content, or the
// first "text" part of its content array.
[[nodiscard]] std::optional<std::string_view> claudePromptText(const json::Object& line);

// The sum of the four token counts after "usage":{ in the text; 0 when any
// of them is missing.
[[nodiscard]] std::int64_t claudeUsageTokens(std::string_view text);

// The "timestamp" string of a decoded line, read as seconds since 1970.
[[nodiscard]] std::optional<double> recordTime(const json::Object& line);

}  // namespace orvane::SessionHistory
