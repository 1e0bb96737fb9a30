/*
 * Checks where place() puts a popover next to its button, on which screen and with which
 * alignment. A table gives anchor, size, screen and alignment with the exact rectangle expected,
 * and one loop then tests the screen margins and the button's position against each result that
 * can fit.
 */
#include "core/workspace/popover_placement.hpp"

#include <gtest/gtest.h>

namespace orvane::PopoverPlacement {
namespace {

TEST(PopoverPlacement, StaysOnTheScreenWithItsButtonInItsSpan) {
    const Rect wide{0, 0, 1600, 1000};
    const Rect small{0, 0, 900, 560};
    struct Case {
        const char* name;
        Rect anchor;
        int width, height;
        Rect screen;
        Align align;
        Rect expected;
    };
    // Below is tried first, then above: at 520 + 20 + 120 = 660 the popover passes the 560 bottom,
    // so it goes to 520 - 120 = 400. When neither fits, it ends at the bottom margin, 560 - 8 -
    // 540 = 12.
    const Case cases[] = {
        {"centred under", {700, 100, 20, 20}, 250, 120, wide, Align::centre, {585, 120, 250, 120}},
        {"trailing edge", {700, 100, 300, 30}, 250, 120, wide, Align::trailing, {750, 130, 250, 120}},
        {"leading edge", {700, 100, 30, 20}, 430, 200, wide, Align::leading, {700, 120, 430, 200}},
        {"leading edge at the right", {1500, 100, 30, 20}, 430, 200, wide, Align::leading, {1162, 120, 430, 200}},
        {"right-most button", {1570, 40, 20, 20}, 250, 120, wide, Align::centre, {1342, 60, 250, 120}},
        {"left-most button", {2, 40, 20, 20}, 250, 120, wide, Align::centre, {8, 60, 250, 120}},
        {"no room below", {400, 520, 20, 20}, 250, 120, small, Align::centre, {285, 400, 250, 120}},
        {"no room either way", {400, 100, 20, 20}, 250, 540, small, Align::centre, {285, 12, 250, 540}},
        {"wider than the screen", {400, 100, 20, 20}, 1000, 100, small, Align::centre, {8, 120, 1000, 100}},
        {"second screen", {1700, 40, 20, 20}, 250, 120, {1600, 0, 900, 560}, Align::centre, {1608, 60, 250, 120}},
    };
    for (const auto& c : cases) {
        const Rect got = place(c.anchor, c.width, c.height, c.screen, c.align);
        EXPECT_EQ(got, c.expected) << c.name;
        const int centre = c.anchor.x + c.anchor.width / 2;
        // A popover of 1000 on a 900 screen cannot keep both margins, so only its exact rectangle
        // is checked.
        if (c.width <= c.screen.width - 2 * screenMargin) {
            EXPECT_GE(got.x, c.screen.x + screenMargin) << c.name;
            EXPECT_LE(got.x + got.width, c.screen.x + c.screen.width - screenMargin) << c.name;
            EXPECT_TRUE(centre >= got.x && centre <= got.x + got.width) << c.name;
        }
    }
    EXPECT_EQ(place({700, 100, 20, 20}, 250, 120, wide, Align::centre, 4).y, 124) << "gap";
}

}  // namespace
}  // namespace orvane::PopoverPlacement
