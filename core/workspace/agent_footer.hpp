// The decisions behind a pane's agent footer: how a model is named and which
// menu rows count as current, the effort meter, the permission badge, the
// context gauge and the resume time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/color.hpp"

namespace orvane {

// "claude-opus-4-1" → "opus-4-1"; any other id unchanged.
[[nodiscard]] std::string_view shortModelName(std::string_view modelID);

// Loose on purpose, both ways, so a short alias and a full id both mark the
// model in use; more than one row can match.
[[nodiscard]] bool isCurrentModelItem(std::string_view label, std::string_view item);

// The position of `current` among `levels`; an unknown level shows the middle
// bar (count / 2).
[[nodiscard]] int levelIndex(std::string_view current, const std::vector<std::string>& levels);

struct PermissionStyle {
    std::string label;   // not localised: the agent's own vocabulary
    std::string symbol;  // icon name
    Color tint;
    bool operator==(const PermissionStyle&) const = default;
};
// An unknown mode shows its own name with a plain shield.
[[nodiscard]] PermissionStyle permissionStyle(std::string_view mode);

struct ContextGauge {
    double fraction = 0;  // 0 … 1, the bar's fill
    int percent = 0;      // truncated, never above 100
    Color colour;
    bool operator==(const ContextGauge&) const = default;
};
// A usable limit of 0 or less counts as 1, so any use shows full and red.
[[nodiscard]] ContextGauge contextGauge(long long used, long long usableLimit);

// 999 → "0k", 160000 → "160k", 1250000 → "1.2M".
[[nodiscard]] std::string formatTokens(long long tokens);

// The short time of day in the interface language's locale, in `zone`.
[[nodiscard]] std::string formatResumeTime(Date at, const TimeZone& zone, AppLanguage language);

}  // namespace orvane
