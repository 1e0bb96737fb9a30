// Where a wrapping row of chips goes: children left to right at their ideal
// size, a new row when the next one would pass the right edge, like words in
// a paragraph. Pure geometry; the Qt layout asks this for both its size and
// its placement so the two never disagree.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace orvane::FlowLayout {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Arrangement {
    // Always the whole available width, never the longest row's.
    Size size;
    // Top-left corners, relative to the container's top-left, in child order.
    std::vector<Point> origins;
    bool operator==(const Arrangement&) const = default;
};

// The width used when none is proposed.
inline constexpr double defaultWidth = 600;

// A child starts a new row only when it is not the first of its row and its
// right edge would pass `width` (strictly): the first child of a row stays
// there even when it alone is wider. Rows are top-aligned, `spacing` apart.
[[nodiscard]] Arrangement arrange(std::span<const Size> children, std::optional<double> width, double spacing);

}  // namespace orvane::FlowLayout
