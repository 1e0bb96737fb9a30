/*
 * Maps window flags and sizes to layout values, with no state and no calls between the functions.
 * `anyPanel` and `columnContent` read the same nine flags, so a new panel has to be added to both.
 * The functions that depend on a panel take that as a plain `panelShown` flag from the caller.
 */
#include "core/workspace/main_view_layout.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::MainViewLayout {

bool anyPanel(const PanelFlags& f) {
    return f.settings || f.config || f.quota || f.shipped || f.servers || f.discover || f.diff || f.history || f.cost;
}

Content columnContent(const PanelFlags& f, bool hasSelectedProject) {
    if (f.settings) return Content::settings;
    if (f.config) return Content::config;
    if (f.quota) return Content::quota;
    if (f.shipped) return Content::shipped;
    if (f.servers) return Content::servers;
    if (f.discover) return Content::discover;
    if (f.diff) return Content::diff;
    if (f.history) return Content::history;
    if (f.cost) return Content::cost;
    return hasSelectedProject ? Content::workspace : Content::emptyState;
}

double sidebarToggleLeading(bool sidebarHidden, double sidebarWidth) {
    return sidebarHidden ? 78 : sidebarWidth - 44;
}

// With the sidebar hidden, no panel and servers present this gives {118, 0}; without servers it
// gives {118, 118}.
Gutters titlebarGutters(bool sidebarHidden, bool panelShown, bool projectHasServers) {
    const double leading = sidebarHidden ? 118 : 0;
    const bool strip = !panelShown && projectHasServers;
    return {leading, strip ? 0 : leading};
}

double contentTopPadding(bool sidebarHidden, bool panelShown) { return panelShown && sidebarHidden ? 14 : 0; }

double draggedSidebarWidth(double startWidth, double translation) {
    const double width = startWidth + translation;
    // Clamping would let NaN through, since its comparisons with both limits are false. Otherwise
    // 300 + 400 = 700 becomes 520.
    if (std::isnan(width)) return minSidebarWidth;
    return std::clamp(width, minSidebarWidth, maxSidebarWidth);
}

bool escapeClosesPanels(bool panelShown, bool paletteShown, bool tourShown) {
    return panelShown && !paletteShown && !tourShown;
}

Size minimumWindowSize(bool sidebarHidden) { return {sidebarHidden ? 620 : 900, 560}; }

bool tourDue(std::optional<std::int64_t> seen) { return !seen || *seen < tourVersion; }

}  // namespace orvane::MainViewLayout
