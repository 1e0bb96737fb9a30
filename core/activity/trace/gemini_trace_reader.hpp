// The trace reader for Gemini chat files: the tool calls of an agent
// message, each carrying its own status and result. A later line that
// repeats a call id replaces the earlier event, so the trace holds each
// call's newest state. Huge lines are read from their raw text; a line of
// normal size that does not decode is passed over. Internal to the trace.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/trace/trace_reader.hpp"

namespace orvane::ToolTrace {

// The "args" keys that give a call its target, most telling first.
inline constexpr std::array<std::string_view, 11> geminiTargetKeys{
    "file_path", "absolute_path", "paths", "pattern", "url", "query", "command", "path", "fact", "description", "prompt",
};

void readGeminiLine(std::string_view line, EventStore& store, json::Parser& parser);
// At most one call from a huge line's raw text.
void readGeminiRawLine(std::string_view line, std::optional<double> time, EventStore& store);

// Seconds since 1970 of a time string, or of a positive number of seconds
// (milliseconds above 4,000,000,000).
[[nodiscard]] std::optional<double> timeValue(const std::optional<json::Element>& value);

// The error text of a failed call's "result".
[[nodiscard]] std::optional<std::string> geminiErrorText(const std::optional<json::Element>& result);

}  // namespace orvane::ToolTrace
