// The feed reader for Claude Code transcripts: prompts, slash commands,
// the agent's text, its tool calls with their failures, and compaction
// summaries. Sub-agent and meta lines give nothing. Lines too large to
// decode, or that do not decode, only give a tool call or a failure, read
// from their raw text. Internal to the feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/feed/feed_reader.hpp"

namespace orvane::TranscriptFeed {

void readClaudeLine(std::string_view line, FeedState& state, json::Parser& parser);
void readClaudeRawLine(std::string_view line, FeedState& state);

// "/name args" of a slash command's tags; nothing when the text holds none.
[[nodiscard]] std::optional<std::string> claudeCommandText(std::string_view text);
// The clipped text of a tool result's "content".
[[nodiscard]] std::optional<std::string> claudeResultText(const std::optional<json::Element>& content);
// The text of a compaction summary's message content.
[[nodiscard]] std::optional<std::string_view> claudeSummaryText(const std::optional<json::Element>& content);

}  // namespace orvane::TranscriptFeed
