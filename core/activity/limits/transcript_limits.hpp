// Finds the newest usage-limit or rate-limit error that an agent recorded in
// its own transcript (one JSON object per line) and reads it as the same block
// the terminal detector gives. The caller names the provider.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/limits/rate_limit_block.hpp"
#include "core/foundation/time.hpp"

namespace orvane::RateLimitSignals {

// Lines oldest first; side conversations are ignored.
[[nodiscard]] std::optional<RateLimitBlock> detectInTranscriptLines(std::span<const std::string> lines,
                                                                    RateLimitBlock::Provider provider, Date now,
                                                                    const Calendar& calendar,
                                                                    const TimeZone& timeZone);

// On lower-cased text: certain for a certain phrase anywhere in it, likely for
// a likely one.
[[nodiscard]] std::optional<RateLimitBlock::Confidence> classifyMessage(std::string_view lower);

}  // namespace orvane::RateLimitSignals
