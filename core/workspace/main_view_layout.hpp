// The main window's decisions, as plain functions of the store's flags: what
// the column shows, where the sidebar toggle sits, how much room the views at
// the top leave for it, the divider's width range, when Escape closes the
// panels, the window's smallest size and whether the tour is due.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane::MainViewLayout {

inline constexpr double minSidebarWidth = 245;
inline constexpr double maxSidebarWidth = 520;
inline constexpr double dividerWidth = 9;
// "welcomeTourSeen" at this value means the current tour was seen.
inline constexpr std::int64_t tourVersion = 12;

// The nine panels in the order in which the first shown one wins.
enum class Content { settings, config, quota, shipped, servers, discover, diff, history, cost, workspace, emptyState };

struct PanelFlags {
    bool settings = false, config = false, quota = false, shipped = false, servers = false, discover = false,
         diff = false, history = false, cost = false;
};

[[nodiscard]] bool anyPanel(const PanelFlags& flags);
[[nodiscard]] Content columnContent(const PanelFlags& flags, bool hasSelectedProject);

// 78 from the window's edge with the sidebar hidden, else inside the
// sidebar's top trailing corner.
[[nodiscard]] double sidebarToggleLeading(bool sidebarHidden, double sidebarWidth);

// The room left at the leading edge by the servers strip and by the content
// below it: the toggle's gutter while the sidebar is hidden; the content gets
// none under a shown strip, since the strip holds the title-bar row.
struct Gutters {
    double strip = 0;
    double content = 0;
    bool operator==(const Gutters&) const = default;
};
[[nodiscard]] Gutters titlebarGutters(bool sidebarHidden, bool panelShown, bool projectHasServers);
// A panel with the sidebar hidden starts 14 lower, clear of the toggle.
[[nodiscard]] double contentTopPadding(bool sidebarHidden, bool panelShown);

// The width a divider drag gives: the start plus the move, within the range.
[[nodiscard]] double draggedSidebarWidth(double startWidth, double translation);

[[nodiscard]] bool escapeClosesPanels(bool panelShown, bool paletteShown, bool tourShown);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
[[nodiscard]] Size minimumWindowSize(bool sidebarHidden);

// A missing value or one below the current tour's shows it.
[[nodiscard]] bool tourDue(std::optional<std::int64_t> seen);

}  // namespace orvane::MainViewLayout
