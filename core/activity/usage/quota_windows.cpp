/*
 * Judges quota windows against a moment supplied by the caller, so nothing here reads a clock. The
 * reset test comes first everywhere: a window past its reset has level 0 and drops out of the
 * active list, whatever percentage it still carries.
 */
#include "core/activity/usage/quota_windows.hpp"

#include <algorithm>

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

// A window without a reset time never counts as reset, and one whose reset time equals `now` is
// still active.
bool hasReset(const QuotaWindow& window, Date now) { return window.resetsAt && *window.resetsAt < now; }

int level(const QuotaWindow& window, Date now) {
    if (hasReset(window, now)) return 0;
    if (window.percent >= 90) return 2;
    if (window.percent >= 75) return 1;
    return 0;
}

std::string title(const QuotaWindow& window) {
    if (window.kind == QuotaWindow::Kind::weeklyModel && window.modelName) {
        return formatText(L10n::t("quota.win.weeklyModel"), {*window.modelName});
    }
    return L10n::t("quota.win." + std::string(rawValue(window.kind)));
}

std::vector<QuotaWindow> activeWindows(const std::vector<QuotaWindow>& all, Date now) {
    std::vector<QuotaWindow> out;
    for (const auto& window : all) {
        if (!hasReset(window, now)) out.push_back(window);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QuotaWindow& a, const QuotaWindow& b) { return a.percent > b.percent; });
    return out;
}

std::optional<QuotaWindow> topWindow(const std::vector<QuotaWindow>& all, Date now) {
    auto active = activeWindows(all, now);
    // An empty list has no front, so this test must come first.
    if (active.empty()) return std::nullopt;
    return active.front();
}

}  // namespace orvane
