/*
 * Checks the arithmetic of split panes, at rest and during a divider drag. lengthToShare first
 * takes the dividers out of the total, shownFractions settles which fractions apply, and
 * PaneNode::childLengths turns both into lengths no smaller than the minimum while there is room.
 * draggedFractions works on the same shared length, so a drag in points becomes a change of
 * fraction.
 */
#include "core/workspace/split_drag.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane::split {
namespace {

constexpr double wide = 400.0;   // side by side
constexpr double high = 140.0;   // stacked

// Each divider takes 5, one fewer than the children: 600 with three leaves 590, and 8 with three
// would be -2, so it gives 0.
TEST(SplitLayout, LengthToShareTakesOutTheDividersAndNeverGoesNegative) {
    EXPECT_EQ(lengthToShare(1005, 2), 1000);
    EXPECT_EQ(lengthToShare(600, 3), 590);
    EXPECT_EQ(lengthToShare(300, 1), 300);
    EXPECT_EQ(lengthToShare(8, 3), 0);
    EXPECT_EQ(lengthToShare(std::numeric_limits<double>::quiet_NaN(), 2), 0);
}

TEST(SplitLayout, LengthsOfTheSharedLength) {
    EXPECT_EQ(PaneNode::childLengths(shownFractions(std::vector{0.5, 0.5}, 2), lengthToShare(1005, 2), wide),
              (std::vector<double>{500, 500}));
    // The first raised from 118 to the minimum, the points taken from the last.
    EXPECT_EQ(PaneNode::childLengths(shownFractions(std::vector{0.2, 0.3, 0.5}, 3), lengthToShare(600, 3), high),
              (std::vector<double>{140, 177, 273}));
    // With nothing to share the minimum of 400 gives way, and both lengths are 0.
    EXPECT_EQ(PaneNode::childLengths(shownFractions(std::vector{0.5, 0.5}, 2), lengthToShare(4, 2), wide),
              (std::vector<double>{0, 0}));
}

TEST(SplitLayout, FractionsThatDoNotFitTheChildrenAreDrawnAsEqualShares) {
    const double third = 1.0 / 3.0;
    EXPECT_EQ(shownFractions(std::vector{1.0}, 3), (std::vector{third, third, third}));
    EXPECT_EQ(shownFractions(std::vector{0.7, 0.3}, 2), (std::vector{0.7, 0.3}));
}

struct DragCase {
    const char* name;
    std::vector<double> base;
    // Divider i lies between children i and i + 1, so two children have only divider 0.
    std::size_t divider;
    double translation;
    double share;
    double minimum;
    std::optional<std::vector<double>> shown;
};

TEST(SplitDrag, MovesOnlyTheDividersNeighboursWithinTheirMinimum) {
    // The minimum is a fraction of the share: 400 of 1000 is 0.4, so a drag of 150 stops at 0.6
    // instead of 0.65. Of 10000 it would be only 0.04, and the floor of 0.12 applies.
    const std::vector<DragCase> cases = {
        {"a little right", {0.5, 0.5}, 0, 50, 1000, wide, std::vector{0.55, 0.45}},
        {"right to the minimum", {0.5, 0.5}, 0, 150, 1000, wide, std::vector{0.6, 0.4}},
        {"far right stops at the minimum", {0.5, 0.5}, 0, 300, 1000, wide, std::vector{0.6, 0.4}},
        {"far left stops at the minimum", {0.5, 0.5}, 0, -300, 1000, wide, std::vector{0.4, 0.6}},
        {"back at the start", {0.5, 0.5}, 0, 0, 1000, wide, std::vector{0.5, 0.5}},
        {"too narrow for two minimums", {0.5, 0.5}, 0, 50, 695, wide, std::nullopt},
        {"nothing to share", {0.5, 0.5}, 0, 50, 0, wide, std::nullopt},
        {"second of three stacked", {0.2, 0.3, 0.5}, 1, 100, 590, high,
         std::vector{0.2, 0.4694915254237288, 0.33050847457627125}},
        {"minFraction rules a long split", {0.5, 0.5}, 0, -5000, 10000, wide, std::vector{0.12, 0.88}},
        {"a divider past the last child", {0.5, 0.5}, 1, 50, 1000, wide, std::nullopt},
        {"a translation that is not a number", {0.5, 0.5}, 0, std::numeric_limits<double>::quiet_NaN(), 1000,
         wide, std::nullopt},
    };
    for (const auto& c : cases) {
        auto shown = draggedFractions(c.base, c.divider, c.translation, c.share, c.minimum);
        // Must stop the test on a mismatch, since c.shown is dereferenced below whenever shown has
        // a value.
        ASSERT_EQ(shown.has_value(), c.shown.has_value()) << c.name;
        if (!shown) continue;
        ASSERT_EQ(shown->size(), c.shown->size()) << c.name;
        for (std::size_t i = 0; i < shown->size(); ++i) EXPECT_DOUBLE_EQ((*shown)[i], (*c.shown)[i]) << c.name << " #" << i;
        // The pair keeps its sum, so the other panes keep their size.
        EXPECT_DOUBLE_EQ((*shown)[c.divider] + (*shown)[c.divider + 1], c.base[c.divider] + c.base[c.divider + 1])
            << c.name;
    }
}

}  // namespace
}  // namespace orvane::split
