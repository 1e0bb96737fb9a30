/*
 * Chooses the navigation items and their order from the sidebar's height, the connected agents and
 * the project selection. The height is judged first: a short sidebar splits the items between
 * strip and rows, a tall one puts them all in rows and leaves the strip empty. The quota and diff
 * conditions are the same in both forms.
 */
#include "core/sidebar/navigation.hpp"

namespace orvane {

bool isCompactHeight(double sidebarHeight) { return sidebarHeight < kCompactBelowHeight; }

NavLayout navigationLayout(const NavInputs& in) {
    NavLayout layout;
    layout.compact = isCompactHeight(in.sidebarHeight);
    const bool quota = in.claudeConnected || in.codexConnected;
    if (layout.compact) {
        layout.strip = {NavItem::discover, NavItem::shipped};
        if (in.projectSelected) layout.strip.push_back(NavItem::diff);
        layout.strip.push_back(NavItem::history);
        layout.strip.push_back(NavItem::cost);
        if (quota) layout.rows.push_back(NavItem::quota);
        layout.rows.push_back(NavItem::servers);
        return layout;
    }
    layout.rows = {NavItem::discover, NavItem::shipped};
    // Push order is display order, so quota must be added between shipped and servers.
    if (quota) layout.rows.push_back(NavItem::quota);
    layout.rows.push_back(NavItem::servers);
    if (in.projectSelected) layout.rows.push_back(NavItem::diff);
    layout.rows.push_back(NavItem::history);
    layout.rows.push_back(NavItem::cost);
    return layout;
}

std::string_view symbolName(NavItem item) {
    switch (item) {
        case NavItem::discover: return "dot.radiowaves.left.and.right";
        case NavItem::shipped: return "shippingbox.fill";
        case NavItem::quota: return "speedometer";
        case NavItem::servers: return "server.rack";
        case NavItem::diff: return "arrow.triangle.branch";
        case NavItem::history: return "clock.arrow.circlepath";
        case NavItem::cost: return "eurosign.circle";
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn about an
    // item left out above.
    return {};
}

}  // namespace orvane
