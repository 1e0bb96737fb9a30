// The feed reader for Codex rollout files: user and agent messages, tool
// calls and web searches, failed call outputs, interrupted turns and context
// compaction. Lines too large to decode, or that do not decode, only give a
// tool call or a failure, read from their raw text. Internal to the feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/feed/feed_reader.hpp"

namespace orvane::TranscriptFeed {

void readCodexLine(std::string_view line, FeedState& state, json::Parser& parser);
void readCodexRawLine(std::string_view line, FeedState& state);

// Nothing when the output shows no failure, else its clipped text (possibly
// empty).
[[nodiscard]] std::optional<std::string> codexFailureText(const std::optional<json::Element>& output);

}  // namespace orvane::TranscriptFeed
