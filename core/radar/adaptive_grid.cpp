/*
 * Lays out a card grid in whole numbers: columns() turns a width into a column count, a cell width
 * and a left offset, and place() starts from that result and walks the heights once, opening a new
 * row whenever the count is reached.
 */
#include "core/radar/adaptive_grid.hpp"

#include <algorithm>

namespace orvane::AdaptiveGrid {

Columns columns(const Shape& shape, int width) {
    const int room = std::max(0, width);
    const int step = std::max(1, shape.minimum + shape.columnSpacing);
    // n columns need only n - 1 gaps, so one gap is added to the room before dividing: minimum
    // 300, gap 20 and room 1000 give 1020 / 320 = 3.
    const int count = std::max(1, (room + shape.columnSpacing) / step);
    const int share = (room - (count - 1) * shape.columnSpacing) / count;
    const int cell = std::max(0, std::min(shape.maximum, share));
    const int used = count * cell + (count - 1) * shape.columnSpacing;
    return Columns{count, cell, std::max(0, (room - used) / 2)};
}

Placement place(const Shape& shape, int width, std::span<const int> heights) {
    Placement out;
    out.columns = columns(shape, width);
    out.cells.reserve(heights.size());
    int y = 0;
    int rowHeight = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(out.columns.count));
        if (column == 0 && i > 0) {
            y += rowHeight + shape.rowSpacing;
            rowHeight = 0;
        }
        out.cells.push_back({out.columns.leading + column * (out.columns.width + shape.columnSpacing), y});
        rowHeight = std::max(rowHeight, heights[i]);
    }
    // The last row has no wrap after it, so its height is added here.
    out.height = heights.empty() ? 0 : y + rowHeight;
    return out;
}

}  // namespace orvane::AdaptiveGrid
