// Claude's usage answer (the vendor's usage endpoint) read into quota
// windows and the account's extra-usage amounts. The application fetches the
// answer and also re-reads the last good one at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/quota_window.hpp"

namespace orvane {

struct ClaudeQuota {
    // All with provider claude: the fixed windows (session, weekly,
    // weeklyOpus, weeklySonnet) first, then the per-model ones in answer
    // order. Never empty in a value made by parse.
    std::vector<QuotaWindow> windows;
    bool extraUsageEnabled = false;
    // In currency units; read only when extra usage is enabled.
    std::optional<double> extraUsageUsed;
    std::optional<double> extraUsageLimit;
    std::optional<std::string> extraUsageCurrency;

    // Nothing when the bytes are not a JSON object or hold no readable
    // window.
    [[nodiscard]] static std::optional<ClaudeQuota> parse(std::string_view bytes);

    bool operator==(const ClaudeQuota&) const = default;
};

}  // namespace orvane
