// The quota service's decisions as values: when a refresh may start, how a
// finished one changes what is shown (throttle back-off, kept values,
// availability), which stored answer is restored at start, and which quota
// windows are due an alert. The service owns the state and the settings;
// every rule takes the clock and the stored values as arguments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/claude_usage.hpp"
#include "core/activity/usage/codex_quota.hpp"
#include "core/foundation/time.hpp"

namespace orvane::QuotaRules {

enum class Urgency : std::uint8_t { background, visible, manual };

// A refresh starts only when more than this has passed since the last one.
[[nodiscard]] double minimumInterval(Urgency urgency);

inline constexpr double maximumBackoff = 300;
inline constexpr double firstBackoff = 60;
inline constexpr double storedAnswerLifetime = 86'400;
// Tried in this order: the first one a window has reached is its threshold.
inline constexpr std::array<int, 2> alertThresholds{90, 75};
// A reset time that moves by up to this much is still the same period.
inline constexpr double samePeriodTolerance = 120;

inline constexpr std::string_view payloadKey = "quota.claude.lastPayload";
inline constexpr std::string_view payloadAtKey = "quota.claude.lastPayloadAt";
inline constexpr std::string_view planKey = "quota.claude.lastPlan";

struct State {
    // Published.
    std::optional<ClaudeQuota> claude;
    std::optional<std::string> claudePlan;
    std::optional<ClaudeAvailability> claudeAvailability;  // none until first asked
    std::optional<CodexQuota> codex;
    std::optional<Date> lastUpdated;
    bool refreshing = false;
    // The gate's own. None stands for the distant past.
    std::optional<Date> lastAttempt;
    std::optional<Date> throttledUntil;
    double backoff = 0;
    bool inflight = false;
};

// What a finished refresh asks the service to store: the answer's body, the
// plan sent with it (none: remove the key) and when it came.
struct StoredAnswer {
    std::string payload;
    std::optional<std::string> plan;
    double at = 0;
    bool operator==(const StoredAnswer&) const = default;
};

// True when a refresh may start now: none runs, no throttle holds (a hold
// ending exactly now lets it pass) and more than the urgency's interval has
// passed since the last attempt.
[[nodiscard]] bool gateOpens(const State& state, Urgency urgency, Date now);
// gateOpens, and when it does, marks the refresh as started.
[[nodiscard]] bool begin(State& state, Urgency urgency, Date now);
// Ends a refresh, on every path.
void finish(State& state);

// Applies one refresh's results. A failed fetch never clears values; an
// error or throttled answer over values still shown keeps their
// availability. Gives what to store when the Claude answer parsed.
[[nodiscard]] std::optional<StoredAnswer> apply(State& state, const ClaudeFetch& fetch,
                                                const std::optional<CodexQuota>& codex, Date now);

// The last good answer, when it is under a day old and still parses; no
// availability and no alert come with it.
void restore(State& state, std::optional<double> storedAt, std::optional<std::string_view> payload,
             std::optional<std::string> plan, Date now);

// Claude's windows, then Codex's, reset ones too.
[[nodiscard]] std::vector<QuotaWindow> allWindows(const State& state);

// "quota.alerted." + window id + "." + threshold.
[[nodiscard]] std::string alertKey(const QuotaWindow& window, int threshold);

struct Alert {
    QuotaWindow window;
    int threshold = 75;
    std::string key;
    double marker = 0;  // written under key: the period's reset time in whole seconds
    bool operator==(const Alert&) const = default;
};

// The alerts to raise now. `storedMarker` reads a key (none when absent,
// which counts as 0). A window without reset time never alerts.
[[nodiscard]] std::vector<Alert> alertsDue(const std::vector<QuotaWindow>& windows, Date now,
                                           const std::function<std::optional<double>(const std::string&)>& storedMarker);

}  // namespace orvane::QuotaRules
