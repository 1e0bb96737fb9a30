/*
 * Checks the geometry tests that tell whether a window's containers are laid out wrongly. Overlap
 * and overflow work on plain rectangles and sizes with a tolerance of one point, and
 * hasLayoutViolation combines overlap with a check of the terminals recorded for each container.
 */
#include "core/shell/layout_checks.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The limit is strict and holds for width and height alike: 98 to 100 is a strip of 2 and counts,
// 99 to 100 is exactly 1 and does not. Each result names the lower index first and carries the
// shared rectangle.
TEST(OverlappingPairs, OnlyMoreThanOnePointBothWaysCounts) {
    const struct {
        const char* name;
        std::vector<LayoutRect> rects;
        std::vector<OverlapPair> want;
    } cases[] = {
        {"a 2-point strip", {{0, 0, 100, 300}, {98, 0, 100, 300}}, {{0, 1, {98, 0, 2, 300}}}},
        {"shared edge", {{0, 0, 100, 300}, {100, 0, 100, 300}}, {}},
        {"a 1.0-wide strip", {{0, 0, 100, 300}, {99, 0, 100, 300}}, {}},
        {"1.5 × 1.5", {{0, 0, 100, 100}, {98.5, 98.5, 100, 100}}, {{0, 1, {98.5, 98.5, 1.5, 1.5}}}},
        {"tall but only 1.0 high", {{0, 0, 100, 100}, {50, 99, 100, 100}}, {}},
        {"apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, {}},
        {"three over each other",
         {{0, 0, 100, 100}, {10, 10, 100, 100}, {20, 20, 100, 100}},
         {{0, 1, {10, 10, 90, 90}}, {0, 2, {20, 20, 80, 80}}, {1, 2, {20, 20, 90, 90}}}},
        {"one alone", {{0, 0, 100, 100}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(overlappingPairs(c.rects), c.want) << c.name;
}

// One dimension over the limit is enough, and content smaller than its bounds is no overflow.
TEST(OverflowsBounds, MoreThanOnePointLarger) {
    EXPECT_FALSE(overflowsBounds({101, 100}, {100, 100}));
    EXPECT_FALSE(overflowsBounds({100, 101}, {100, 100}));
    EXPECT_TRUE(overflowsBounds({101.5, 100}, {100, 100}));
    EXPECT_TRUE(overflowsBounds({100, 101.5}, {100, 100}));
    EXPECT_FALSE(overflowsBounds({20, 20}, {100, 100}));
}

// A container needs exactly one terminal, and here the one-point tolerance does not apply: a
// terminal 99.5 wide in a container of 100 is already a violation.
TEST(HasLayoutViolation, OverlapCountOrSize) {
    const WatchedContainer left{{0, 0, 100, 300}, {100, 300}, {{100, 300}}};
    const WatchedContainer right{{100, 0, 100, 300}, {100, 300}, {{100, 300}}};
    const struct {
        const char* name;
        std::vector<WatchedContainer> containers;
        bool want;
    } cases[] = {
        {"side by side", {left, right}, false},
        {"overlap of 1.5 both ways", {left, {{98.5, 298.5, 100, 300}, {100, 300}, {{100, 300}}}}, true},
        {"overlap of 1.0 one way", {left, {{99, 0, 100, 300}, {100, 300}, {{100, 300}}}}, false},
        {"no terminal", {left, {{100, 0, 100, 300}, {100, 300}, {}}}, true},
        {"two terminals", {{{0, 0, 100, 300}, {100, 300}, {{100, 300}, {100, 300}}}}, true},
        {"terminal 0.5 narrower", {{{0, 0, 100, 300}, {100, 300}, {{99.5, 300}}}}, true},
        {"terminal 0.5 shorter", {{{0, 0, 100, 300}, {100, 300}, {{100, 299.5}}}}, true},
        {"nothing recorded", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasLayoutViolation(c.containers), c.want) << c.name;
}

}  // namespace
}  // namespace orvane
