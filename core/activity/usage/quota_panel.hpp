// What the quota panel says, decided from values: the percentage of a gauge,
// its reset line, the subtitle's list of agents, the note under
// each card, the extra-usage and capture lines. The panel draws these; it
// decides nothing itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/usage/claude_usage.hpp"
#include "core/activity/usage/codex_quota.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane::QuotaPanel {

// Rounded half away from zero, plain digits ("75" for 74.5); "–" for a
// value that is no finite number.
[[nodiscard]] std::string percentText(double percent);
// "Resets in 1m · 3:07 PM"; the weekday joins from a day ahead. Nothing for
// a window without reset time or one that has reset.
[[nodiscard]] std::optional<std::string> resetLine(AppLanguage language, const QuotaWindow& window, Date now,
                                                   const TimeZone& zone);

// The connected agents' names as a list, both when neither is connected.
[[nodiscard]] std::string sourceList(AppLanguage language, bool claudeConnected, bool codexConnected);

enum class Tint { amber, red, secondary };
struct Note {
    std::string_view icon;  // a symbol name
    Tint tint = Tint::amber;
    std::string_view textKey;
    bool connectButton = false;
    bool operator==(const Note&) const = default;
};

// What the Claude card shows under its gauges (with values) or in their
// place (without): a note, or nothing. Without values and without a note,
// the loading row.
[[nodiscard]] std::optional<Note> claudeNote(bool hasValues, std::optional<ClaudeAvailability> availability);
[[nodiscard]] bool claudeLoading(bool hasValues, std::optional<ClaudeAvailability> availability);
// Without Codex values: the loading row only while a first refresh runs.
[[nodiscard]] bool codexLoading(bool hasLastUpdated, bool refreshing);
[[nodiscard]] Note codexEmptyNote();

// "Extra usage: $12.50 of $50 this month", only when enabled with both amounts.
[[nodiscard]] std::optional<std::string> extraUsageLine(AppLanguage language, const ClaudeQuota& quota);
// The amount in the currency, else the plain decimal number.
[[nodiscard]] std::string moneyText(AppLanguage language, double amount, const std::optional<std::string>& currency);
// "Read during the last Codex session, 3 min. ago", from more than 150 s after the capture.
[[nodiscard]] std::optional<std::string> capturedLine(AppLanguage language, const CodexQuota& quota, Date now);
// The badge: each word capitalised; nothing without a plan.
[[nodiscard]] std::optional<std::string> planBadge(const std::optional<std::string>& plan);

}  // namespace orvane::QuotaPanel
