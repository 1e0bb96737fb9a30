/*
 * Runs a refresh through one State: begin checks the gate and marks the start, apply merges the
 * results, and finish reopens the gate for the next attempt. restore fills the same State from a
 * stored answer without touching the gate's fields. alertsDue keeps nothing itself; it compares
 * each window's reset time with the marker stored for it.
 */
#include "core/activity/usage/quota_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/activity/usage/quota_windows.hpp"

namespace orvane::QuotaRules {

double minimumInterval(Urgency urgency) {
    switch (urgency) {
        case Urgency::background: return 300;
        case Urgency::visible: return 120;
        case Urgency::manual: return 15;
    }
    return 300;
}

bool gateOpens(const State& state, Urgency urgency, Date now) {
    if (state.inflight) return false;
    if (state.throttledUntil && now < *state.throttledUntil) return false;
    // With a last attempt at 1000, a visible refresh is still refused at 1120 and passes just
    // after. Manual shortens only this wait; a running refresh or a throttle stops it too.
    if (state.lastAttempt && !(secondsSince1970(now) - secondsSince1970(*state.lastAttempt) > minimumInterval(urgency))) {
        return false;
    }
    return true;
}

bool begin(State& state, Urgency urgency, Date now) {
    if (!gateOpens(state, urgency, now)) return false;
    state.inflight = true;
    // Stamped at the start and left alone by finish, so a failed refresh also uses up the
    // interval.
    state.lastAttempt = now;
    state.refreshing = true;
    return true;
}

void finish(State& state) {
    state.refreshing = false;
    // Until this is cleared, gateOpens refuses every urgency.
    state.inflight = false;
}

std::optional<StoredAnswer> apply(State& state, const ClaudeFetch& fetch, const std::optional<CodexQuota>& codex,
                                  Date now) {
    if (fetch.availability == ClaudeAvailability::throttled) {
        // Successive throttles give 60, 120, 240, then 300, as 480 is capped. The step grows even
        // when retryAfter sets the actual hold.
        state.backoff = state.backoff == 0 ? firstBackoff : std::min(state.backoff * 2, maximumBackoff);
        state.throttledUntil = now + std::chrono::duration<double>(fetch.retryAfter.value_or(state.backoff));
    } else {
        state.backoff = 0;
    }
    const bool hadClaude = state.claude.has_value();
    if (fetch.quota) state.claude = fetch.quota;
    if (fetch.plan) state.claudePlan = fetch.plan;
    // An error over kept values leaves the old availability, which is none after a restore; losing
    // the connection always replaces it.
    if (fetch.quota || !hadClaude || fetch.availability == ClaudeAvailability::notConnected) {
        state.claudeAvailability = fetch.availability;
    }
    std::optional<StoredAnswer> stored;
    if (fetch.payload) stored = StoredAnswer{*fetch.payload, fetch.plan, secondsSince1970(now)};
    if (codex) state.codex = codex;
    // Either source alone moves the time, so it can advance while the Claude values are old.
    if (fetch.quota || codex) state.lastUpdated = now;
    return stored;
}

void restore(State& state, std::optional<double> storedAt, std::optional<std::string_view> payload,
             std::optional<std::string> plan, Date now) {
    const double at = storedAt.value_or(0);
    if (!(at > 0) || !(secondsSince1970(now) - at < storedAnswerLifetime)) return;
    if (!payload) return;
    // Parsed before anything is assigned, so an unreadable payload leaves the state as it was.
    auto quota = ClaudeQuota::parse(*payload);
    if (!quota) return;
    state.claude = std::move(quota);
    state.claudePlan = std::move(plan);
    // Shows the answer's own age. lastAttempt stays unset, so restoring does not delay the first
    // refresh.
    state.lastUpdated = dateFromSeconds(at);
}

std::vector<QuotaWindow> allWindows(const State& state) {
    std::vector<QuotaWindow> all;
    if (state.claude) all.insert(all.end(), state.claude->windows.begin(), state.claude->windows.end());
    if (state.codex) all.insert(all.end(), state.codex->windows.begin(), state.codex->windows.end());
    return all;
}

std::string alertKey(const QuotaWindow& window, int threshold) {
    return "quota.alerted." + window.id() + "." + std::to_string(threshold);
}

std::vector<Alert> alertsDue(const std::vector<QuotaWindow>& windows, Date now,
                             const std::function<std::optional<double>(const std::string&)>& storedMarker) {
    std::vector<Alert> due;
    for (const QuotaWindow& window : windows) {
        if (hasReset(window, now)) continue;
        // 92 picks 90 and 80 picks 75, one threshold per window and call. Each has its own key, so
        // a rise from 80 to 92 can alert twice in a period.
        const auto threshold = std::find_if(alertThresholds.begin(), alertThresholds.end(),
                                            [&](int t) { return static_cast<double>(t) <= window.percent; });
        if (threshold == alertThresholds.end()) continue;
        // Without a reset time there is no period to alert once in: such a
        // window never alerts, whatever an earlier period left stored.
        if (!window.resetsAt || !std::isfinite(secondsSince1970(*window.resetsAt))) continue;
        const double marker = std::round(secondsSince1970(*window.resetsAt));
        const std::string key = alertKey(window, *threshold);
        const double stored = storedMarker ? storedMarker(key).value_or(0) : 0;
        // Whole seconds and a tolerance: a reset time that wobbles between
        // answers is the same period and must not alert again.
        const bool samePeriod = std::abs(stored - marker) <= samePeriodTolerance;
        // With 1,000,000 stored, a marker of 1,000,120 is the same period and 1,000,121 a new one.
        if (samePeriod) continue;
        // Nothing is stored here: until the caller writes the marker under the key, the next call
        // returns the alert again.
        due.push_back({window, *threshold, key, marker});
    }
    return due;
}

}  // namespace orvane::QuotaRules
