// Which navigation controls the sidebar shows, and where: the full rows on a
// tall sidebar, or a strip of icon tiles plus two live rows on a short one.
#pragma once

#include <string_view>
#include <vector>

namespace orvane {

enum class NavItem { discover, shipped, quota, servers, diff, history, cost };

struct NavInputs {
    double sidebarHeight = 1000;
    bool claudeConnected = false;
    bool codexConnected = false;
    bool projectSelected = false;
    bool operator==(const NavInputs&) const = default;
};

struct NavLayout {
    bool compact = false;
    std::vector<NavItem> strip;  // icon tiles, empty unless compact
    std::vector<NavItem> rows;   // the rows under the strip, top to bottom
    bool operator==(const NavLayout&) const = default;
};

// Below this height the navigation section is compact; exactly it is not.
inline constexpr double kCompactBelowHeight = 940;

[[nodiscard]] bool isCompactHeight(double sidebarHeight);
// Quotas only with Claude or Codex logged in (Gemini has no quota here);
// review only with a selected project.
[[nodiscard]] NavLayout navigationLayout(const NavInputs& inputs);

// The row's or tile's symbol name.
[[nodiscard]] std::string_view symbolName(NavItem item);

}  // namespace orvane
