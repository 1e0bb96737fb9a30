#include "core/radar/adaptive_grid.hpp"

#include <gtest/gtest.h>

namespace orvane::AdaptiveGrid {
namespace {

TEST(AdaptiveGrid, ColumnsFitTheMinimumAndStopAtTheMaximum) {
    const Shape cards{340, 520, 10, 10};
    struct Case {
        int width;
        Columns out;
    };
    const Case cases[] = {
        {984, {2, 487, 0}},   // the Radar's column: two cards
        {690, {2, 340, 0}},   // exactly two minimums and a gap
        {689, {1, 520, 84}},  // one column, capped and centred
        {300, {1, 300, 0}},   // narrower than the minimum: one cell as wide as the room
        {1600, {4, 392, 1}},
        {0, {1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(columns(cards, c.width), c.out) << c.width;
}

TEST(AdaptiveGrid, RowsAreAsTallAsTheirTallestCell) {
    const Shape shape{100, 100, 10, 8};
    const int heights[] = {40, 60, 30, 50, 20};
    const Placement p = place(shape, 320, heights);  // three columns of 100
    EXPECT_EQ(p.columns, (Columns{3, 100, 0}));
    const std::vector<Cell> expected = {{0, 0}, {110, 0}, {220, 0}, {0, 68}, {110, 68}};
    EXPECT_EQ(p.cells, expected);
    EXPECT_EQ(p.height, 68 + 50);
    EXPECT_EQ(place(shape, 320, {}).height, 0);
}

}  // namespace
}  // namespace orvane::AdaptiveGrid
