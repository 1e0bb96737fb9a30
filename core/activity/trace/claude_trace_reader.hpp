// The trace reader for Claude Code transcripts: tool_use blocks become
// calls, tool_result blocks complete them. Lines too large to decode, or
// that do not decode, are read from their raw text instead. Internal to the
// trace.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/trace/trace_reader.hpp"

namespace orvane::ToolTrace {

// The input keys that give a call its target, most telling first.
inline constexpr std::array<std::string_view, 12> claudeTargetKeys{
    "file_path", "notebook_path", "pattern", "url",     "query",       "command",
    "cmd",       "path",          "skill",   "subject", "description", "prompt",
};

void readClaudeLine(std::string_view line, EventStore& store, json::Parser& parser);

// At most one call (when `isCall`) or one result from a line's raw text.
void readClaudeRawLine(std::string_view line, std::optional<double> time, bool isCall, EventStore& store);

// A tool call read from the raw text after the first tool_use marker of
// `head`; the feed's fallback reads calls the same way.
struct RawCall {
    std::string id;
    std::string name;
    std::optional<std::string> target;
};
[[nodiscard]] std::optional<RawCall> rawClaudeToolUse(std::string_view head);

// The error text of a failed result's "content".
[[nodiscard]] std::optional<std::string> claudeErrorText(const std::optional<json::Element>& content);

}  // namespace orvane::ToolTrace
