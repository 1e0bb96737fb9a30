// The feed reader for Gemini chat files: user, agent and error records, and
// the tool calls of agent records. Records and calls carry their own ids,
// and a repeated id replaces the earlier entry in place, so the feed holds
// the newest version of each. Huge or broken lines give nothing. Internal to
// the feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/feed/feed_reader.hpp"

namespace orvane::TranscriptFeed {

void readGeminiLine(std::string_view line, FeedState& state, json::Parser& parser);

// A time string, or a positive number of seconds (milliseconds above
// 4,000,000,000).
[[nodiscard]] std::optional<Date> geminiTime(const std::optional<json::Element>& value);

// The clipped text of a failed call's "result".
[[nodiscard]] std::optional<std::string> geminiResultText(const std::optional<json::Element>& result);

}  // namespace orvane::TranscriptFeed
