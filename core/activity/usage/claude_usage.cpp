/*
 * Extracts an access token and plan from a credentials document and folds the outcome of one
 * request into a ClaudeFetch. The request itself is made by the caller, who hands status, body,
 * header and plan to fromAnswer, or uses withoutCredential when there was no token to send.
 */
#include "core/activity/usage/claude_usage.hpp"

#include <charconv>
#include <cmath>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ClaudeUsage {

std::optional<ClaudeCredential> readCredentials(std::string_view document) {
    json::Parser parser;
    const auto root = parser.parse(document);
    if (!root) return std::nullopt;
    const auto top = json::asObject(*root);
    if (!top) return std::nullopt;
    const auto oauth = json::object(*top, "claudeAiOauth");
    if (!oauth) return std::nullopt;
    const auto token = json::string(*oauth, "accessToken");
    if (!token || token->empty()) return std::nullopt;
    // The plan is optional: a credential without one is still usable.
    ClaudeCredential credential{std::string(*token), std::nullopt};
    if (const auto plan = json::string(*oauth, "subscriptionType")) credential.plan = std::string(*plan);
    return credential;
}

std::optional<double> retryAfterSeconds(std::string_view header) {
    const std::string_view trimmed = text::trimAscii(header);
    if (trimmed.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The number must fill the whole text, so "30" and "1.5" pass while "30s" is refused.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", hence the test for a finite value.
    if (!std::isfinite(value) || value < 0 || value > 3600) return std::nullopt;
    return value;
}

ClaudeFetch withoutCredential() { return {std::nullopt, std::nullopt, ClaudeAvailability::notConnected, std::nullopt, std::nullopt}; }

ClaudeFetch fromAnswer(std::optional<int> status, std::string_view body,
                       std::optional<std::string_view> retryAfterHeader, std::optional<std::string> plan) {
    ClaudeFetch fetch;
    fetch.plan = std::move(plan);
    // The error state stands unless a branch below replaces it, which covers a missing status, one
    // such as 500, and a 200 whose body holds no readable quota. The plan is set before that, so
    // these results carry it too.
    fetch.availability = ClaudeAvailability::error;
    if (!status) return fetch;
    if (*status == 401 || *status == 403) {
        fetch.availability = ClaudeAvailability::notConnected;
    } else if (*status == 429) {
        fetch.availability = ClaudeAvailability::throttled;
        // An absent or refused header leaves retryAfter empty, and the result is still throttled.
        if (retryAfterHeader) fetch.retryAfter = retryAfterSeconds(*retryAfterHeader);
    } else if (*status == 200) {
        if (auto quota = ClaudeQuota::parse(body)) {
            fetch.availability = ClaudeAvailability::ready;
            fetch.quota = std::move(quota);
            // The body is kept unaltered, and only once it has parsed, so ClaudeQuota::parse can
            // read it again.
            fetch.payload = std::string(body);
        }
    }
    return fetch;
}

}  // namespace orvane::ClaudeUsage
