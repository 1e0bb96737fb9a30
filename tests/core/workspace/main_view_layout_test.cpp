/*
 * Checks the rules that decide what the main column shows and how the window around it is
 * measured. Open panels come first in a fixed order of precedence; the selected project matters
 * only when no panel is open. The remaining tests cover title bar gutters, sidebar dragging, the
 * Escape key and when the tour is due.
 */
#include "core/workspace/main_view_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::MainViewLayout {
namespace {

TEST(MainViewLayout, TheFirstShownPanelWinsThenTheWorkspaceThenTheEmptyState) {
    struct Case {
        const char* name;
        PanelFlags flags;
        bool selected;
        Content expected;
    };
    PanelFlags configAndCost;
    configAndCost.config = configAndCost.cost = true;
    // Filled by position, so a flag added to PanelFlags needs another true here to keep this case
    // meaning every panel.
    PanelFlags all{true, true, true, true, true, true, true, true, true};
    PanelFlags historyAndCost;
    historyAndCost.history = historyAndCost.cost = true;
    PanelFlags shippedAndServers;
    shippedAndServers.shipped = shippedAndServers.servers = shippedAndServers.diff = true;
    PanelFlags cost;
    cost.cost = true;
    // Several flags may be set at once, and the result is the one that ranks highest: settings
    // beats config, config and history beat cost, and shipped beats servers and diff.
    const Case cases[] = {
        {"config over cost", configAndCost, true, Content::config},
        {"settings over all", all, true, Content::settings},
        {"history over cost", historyAndCost, false, Content::history},
        {"report over servers and review", shippedAndServers, true, Content::shipped},
        {"cost alone", cost, false, Content::cost},
        {"no panel, a project", {}, true, Content::workspace},
        {"no panel, no project", {}, false, Content::emptyState},
    };
    for (const Case& c : cases) EXPECT_EQ(columnContent(c.flags, c.selected), c.expected) << c.name;
    EXPECT_TRUE(anyPanel(cost));
    EXPECT_FALSE(anyPanel({}));
}

TEST(MainViewLayout, ToggleGuttersPaddingAndMinimumSize) {
    EXPECT_EQ(sidebarToggleLeading(true, 300), 78);
    // When the first argument is false the position is the sidebar width less 44, so 300 gives 256
    // and 245 gives 201; when it is true the result is 78.
    EXPECT_EQ(sidebarToggleLeading(false, 300), 256);
    EXPECT_EQ(sidebarToggleLeading(false, 245), 201);

    EXPECT_EQ(titlebarGutters(true, false, false), (Gutters{118, 118}));
    EXPECT_EQ(titlebarGutters(true, false, true), (Gutters{118, 0}));   // the strip holds the title row
    EXPECT_EQ(titlebarGutters(true, true, true), (Gutters{118, 118}));  // no strip over a panel
    EXPECT_EQ(titlebarGutters(false, false, true), (Gutters{0, 0}));

    // The padding applies only when both flags are true.
    EXPECT_EQ(contentTopPadding(true, true), 14);
    EXPECT_EQ(contentTopPadding(true, false), 0);
    EXPECT_EQ(contentTopPadding(false, true), 0);

    EXPECT_EQ(minimumWindowSize(false), (Size{900, 560}));
    EXPECT_EQ(minimumWindowSize(true), (Size{620, 560}));
}

// The drag distance is added to the starting width and the sum is held between 245 and 520: 300 -
// 400 is -100 and becomes 245. Fractions are kept, and a NaN distance gives the minimum.
TEST(MainViewLayout, DividerDragsStayWithinTheRange) {
    EXPECT_EQ(draggedSidebarWidth(300, 40), 340);
    EXPECT_EQ(draggedSidebarWidth(300, -400), 245);
    EXPECT_EQ(draggedSidebarWidth(300, 4000), 520);
    EXPECT_EQ(draggedSidebarWidth(300, 0.5), 300.5);
    EXPECT_EQ(draggedSidebarWidth(300, std::nan("")), 245);
}

TEST(MainViewLayout, EscapeAndTour) {
    EXPECT_TRUE(escapeClosesPanels(true, false, false));
    EXPECT_FALSE(escapeClosesPanels(true, true, false));  // the palette takes Escape
    EXPECT_FALSE(escapeClosesPanels(true, false, true));
    EXPECT_FALSE(escapeClosesPanels(false, false, false));

    // No stored number counts as not yet seen. Anything below 12 makes the tour due; 12 and higher
    // numbers don't.
    EXPECT_TRUE(tourDue(std::nullopt));
    EXPECT_TRUE(tourDue(0));
    EXPECT_TRUE(tourDue(11));
    EXPECT_FALSE(tourDue(12));
    EXPECT_FALSE(tourDue(13));
}

}  // namespace
}  // namespace orvane::MainViewLayout
