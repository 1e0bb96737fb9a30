// The Radar's card grids: as many columns of at least the minimum width as
// fit, each as wide as the room allows up to the maximum, the whole grid
// centred; rows as tall as their tallest cell, cells at the top of their
// row. Pure geometry, asked by the Qt layout for both size and placement.
#pragma once

#include <span>
#include <vector>

namespace orvane::AdaptiveGrid {

struct Shape {
    int minimum = 0;
    int maximum = 0;
    int columnSpacing = 0;
    int rowSpacing = 0;
};

struct Columns {
    int count = 1;
    int width = 0;
    int leading = 0;  // the offset that centres a grid narrower than the room
    bool operator==(const Columns&) const = default;
};
// At least one column, even when the room is narrower than the minimum.
[[nodiscard]] Columns columns(const Shape& shape, int width);

struct Cell {
    int x = 0;
    int y = 0;
    bool operator==(const Cell&) const = default;
};
struct Placement {
    Columns columns;
    std::vector<Cell> cells;  // top-left corners, in item order
    int height = 0;
    bool operator==(const Placement&) const = default;
};
// `heights`: each item's height at the column width.
[[nodiscard]] Placement place(const Shape& shape, int width, std::span<const int> heights);

}  // namespace orvane::AdaptiveGrid
