// One ask of Claude's usage endpoint, as values: the credential read from
// the Claude Code tool's own file, the request's fixed parts, and every
// outcome (no credential, no answer, any status) folded into one record the
// quota service applies. The token is only ever handed to the request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/usage/claude_quota.hpp"

namespace orvane {

enum class ClaudeAvailability { ready, notConnected, error, throttled };

struct ClaudeCredential {
    std::string accessToken;  // never empty
    std::optional<std::string> plan;
};

struct ClaudeFetch {
    std::optional<ClaudeQuota> quota;  // only with ready
    std::optional<std::string> plan;   // whenever the credential had one
    ClaudeAvailability availability = ClaudeAvailability::error;
    std::optional<std::string> payload;  // the body, only with ready
    std::optional<double> retryAfter;    // only with throttled

    bool operator==(const ClaudeFetch&) const = default;
};

namespace ClaudeUsage {

inline constexpr std::string_view requestPath = "/api/oauth/usage";
inline constexpr std::string_view betaHeader = "anthropic-beta";
inline constexpr std::string_view betaValue = "oauth-2025-04-20";
// Relative to the home folder.
inline constexpr std::string_view credentialsFile = ".claude/.credentials.json";

// claudeAiOauth.accessToken (a non-empty string) and its subscriptionType
// when that is a string; nothing for any other document.
[[nodiscard]] std::optional<ClaudeCredential> readCredentials(std::string_view document);

// Whole or decimal seconds; an HTTP date, a negative, non-finite or larger
// hold than an hour gives nothing, so a hostile header cannot stop refreshes
// for good.
[[nodiscard]] std::optional<double> retryAfterSeconds(std::string_view header);

// No credential: nothing was asked.
[[nodiscard]] ClaudeFetch withoutCredential();

// `status` is none when no HTTP answer came (refused, timed out, too large).
[[nodiscard]] ClaudeFetch fromAnswer(std::optional<int> status, std::string_view body,
                                     std::optional<std::string_view> retryAfterHeader,
                                     std::optional<std::string> plan);

}  // namespace ClaudeUsage
}  // namespace orvane
