// How the application reads a set of quota windows at a moment: which have
// reset, how alarming each is, their titles, and the active ones in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

// Its reset time is known and already past.
[[nodiscard]] bool hasReset(const QuotaWindow& window, Date now);
// 0 once reset; else 2 from 90 %, 1 from 75 %, otherwise 0.
[[nodiscard]] int level(const QuotaWindow& window, Date now);
// "Session (5 h)", "Week, Opus", "Week, <model>" in the interface language.
[[nodiscard]] std::string title(const QuotaWindow& window);
// The windows that have not reset, highest percent first; equal percents
// keep their order (Claude before Codex).
[[nodiscard]] std::vector<QuotaWindow> activeWindows(const std::vector<QuotaWindow>& all, Date now);
// The first of activeWindows, when there is one.
[[nodiscard]] std::optional<QuotaWindow> topWindow(const std::vector<QuotaWindow>& all, Date now);

}  // namespace orvane
