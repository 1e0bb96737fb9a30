/*
 * Searches log lines from the last to the first and returns the rate limits of the latest line
 * that has at least one readable window. Lines that fail to parse or hold no usable limits are
 * passed over, so an older line can still supply the answer.
 */
#include "core/activity/usage/codex_quota.hpp"

#include <cmath>

#include "core/foundation/internet_date.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// Windows of at most a day are the short session window.
QuotaWindow::Kind kindOf(const json::Object& w) {
    auto minutes = json::number(w, "window_minutes");
    if (!minutes) return QuotaWindow::Kind::weekly;
    // The fraction is dropped before comparing: 1440.9 counts as 1440 and is a session, 0.5
    // becomes 0 and is weekly, as is 10080.
    const double whole = std::trunc(*minutes);
    return whole >= 1 && whole <= 1440 ? QuotaWindow::Kind::session : QuotaWindow::Kind::weekly;
}

std::optional<QuotaWindow> window(const json::Object& limits, std::string_view key) {
    auto w = json::object(limits, key);
    if (!w) return std::nullopt;
    auto used = json::number(*w, "used_percent");
    if (!used) return std::nullopt;
    std::optional<Date> resetsAt;
    // Here the reset time is a number of seconds; without it the window is kept with that field
    // empty.
    if (auto at = json::number(*w, "resets_at")) resetsAt = dateFromSeconds(*at);
    return QuotaWindow{QuotaWindow::Provider::codex, kindOf(*w), *used, resetsAt, std::nullopt};
}

}  // namespace

std::optional<CodexQuota> CodexQuota::parseRollout(std::span<const std::string> lines) {
    json::Parser parser;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // Most lines carry no rate limits: test the raw text before parsing.
        if (!text::contains(*it, "\"rate_limits\"")) continue;
        auto root = parser.parse(*it);
        if (!root) continue;
        auto top = json::asObject(*root);
        if (!top) continue;
        auto limits = json::path(*top, {"payload", "rate_limits"});
        if (!limits) continue;

        CodexQuota quota;
        for (auto key : {"primary", "secondary"}) {
            // The key sets only the order. The kind comes from the length, so a "primary" window
            // of 10080 minutes is weekly.
            if (auto w = window(*limits, key)) quota.windows.push_back(*w);
        }
        if (quota.windows.empty()) continue;
        // Neither the timestamp nor the plan is needed for a result; a missing one just leaves its
        // field empty.
        if (auto ts = json::string(*top, "timestamp")) quota.capturedAt = parseInternetDate(*ts, FractionalSeconds::required);
        if (auto plan = json::string(*limits, "plan_type")) quota.planType = std::string(*plan);
        return quota;
    }
    return std::nullopt;
}

}  // namespace orvane
