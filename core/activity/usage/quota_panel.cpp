/*
 * Builds each text by filling a localised template with formatted values, and picks notes and
 * loading states from whether values exist and what the last fetch reported. No function keeps
 * state, so they can be called in any order. A formatter that gives nothing never fails a line: an
 * empty string, a plain list or a plain number takes its place. An absent result tells the caller
 * to leave that line out.
 */
#include "core/activity/usage/quota_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "core/activity/usage/quota_windows.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/l10n/locale_formats.hpp"

namespace orvane::QuotaPanel {

std::string percentText(double percent) {
    if (!std::isfinite(percent)) return "\u2013";
    // Just under the int64 maximum of about 9.223e18, so the cast below stays in range: 1e30 is
    // clamped first. NaN would pass through the clamp, hence the finite check before it.
    constexpr double limit = 9.2e18;
    const double rounded = std::round(std::clamp(percent, -limit, limit));
    return std::to_string(static_cast<std::int64_t>(rounded));
}

std::optional<std::string> resetLine(AppLanguage language, const QuotaWindow& window, Date now, const TimeZone& zone) {
    if (!window.resetsAt || hasReset(window, now)) return std::nullopt;
    const double left = secondsSince1970(*window.resetsAt) - secondsSince1970(now);
    const std::string relative = remainingTime(language, left).value_or(std::string());
    // The last argument asks for the weekday: with 86,399 seconds left the clock time stands
    // alone, from 86,400 on it could be mistaken for today's.
    return formatText(L10n::t(language, "quota.resetIn"), {relative}) + " \u00B7 " +
           clockTime(language, *window.resetsAt, zone, left >= 86'400);
}

std::string sourceList(AppLanguage language, bool claudeConnected, bool codexConnected) {
    std::vector<std::string> names;
    if (claudeConnected) names.emplace_back("Claude Code");
    if (codexConnected) names.emplace_back("Codex");
    if (names.empty()) names = {"Claude Code", "Codex"};
    // Without a localised list the names are joined by commas, as in "Claude Code, Codex".
    if (auto joined = listText(language, names)) return *joined;
    std::string plain;
    for (const auto& name : names) plain += (plain.empty() ? "" : ", ") + name;
    return plain;
}

std::optional<Note> claudeNote(bool hasValues, std::optional<ClaudeAvailability> availability) {
    if (!availability) return std::nullopt;
    switch (*availability) {
        case ClaudeAvailability::ready: return std::nullopt;
        case ClaudeAvailability::notConnected:
            // Values still held outrank a missing connection: the connect note appears only on an
            // empty card.
            if (hasValues) return std::nullopt;
            return Note{"person.crop.circle.badge.questionmark", Tint::amber, "quota.claude.notConnected", true};
        case ClaudeAvailability::error:
            // Amber over values still shown, red when there are none.
            return Note{"wifi.slash", hasValues ? Tint::amber : Tint::red, "quota.claude.error", false};
        case ClaudeAvailability::throttled: return Note{"hourglass", Tint::amber, "quota.claude.throttled", false};
    }
    return std::nullopt;
}

bool claudeLoading(bool hasValues, std::optional<ClaudeAvailability> availability) {
    // Complements claudeNote: without values exactly one of the two applies, since the none and
    // ready cases that load here are those that give no note there.
    return !hasValues && (!availability || *availability == ClaudeAvailability::ready);
}

bool codexLoading(bool hasLastUpdated, bool refreshing) { return !hasLastUpdated && refreshing; }

Note codexEmptyNote() { return {"moon.zzz", Tint::secondary, "quota.codex.empty", false}; }

std::string moneyText(AppLanguage language, double amount, const std::optional<std::string>& currency) {
    if (auto text = currencyText(language, amount, currency)) return *text;
    return fmt::format("{}", amount);
}

std::optional<std::string> extraUsageLine(AppLanguage language, const ClaudeQuota& quota) {
    // The amounts are tested for presence, not size, so a used amount of 0 still gives a line.
    if (!quota.extraUsageEnabled || !quota.extraUsageUsed || !quota.extraUsageLimit) return std::nullopt;
    const std::string used = moneyText(language, *quota.extraUsageUsed, quota.extraUsageCurrency);
    const std::string limit = moneyText(language, *quota.extraUsageLimit, quota.extraUsageCurrency);
    return formatText(L10n::t(language, "quota.extra"), {used, limit});
}

std::optional<std::string> capturedLine(AppLanguage language, const CodexQuota& quota, Date now) {
    // An age of exactly 150 seconds gives nothing, and so does a capture time later than now,
    // whose age is negative.
    if (!quota.capturedAt || !(secondsSince1970(now) - secondsSince1970(*quota.capturedAt) > 150)) return std::nullopt;
    const std::string ago = timeAgo(language, *quota.capturedAt, now).value_or(std::string());
    return formatText(L10n::t(language, "quota.codex.capturedAt"), {ago});
}

std::optional<std::string> planBadge(const std::optional<std::string>& plan) {
    if (!plan) return std::nullopt;
    return capitalizedWords(*plan);
}

}  // namespace orvane::QuotaPanel
