#include "core/radar/adaptive_grid.hpp"

#include <algorithm>

namespace orvane::AdaptiveGrid {

Columns columns(const Spec& spec, int width) {
    const int room = std::max(0, width);
    const int step = std::max(1, spec.minimum + spec.columnSpacing);
    const int count = std::max(1, (room + spec.columnSpacing) / step);
    const int share = (room - (count - 1) * spec.columnSpacing) / count;
    const int cell = std::max(0, std::min(spec.maximum, share));
    const int used = count * cell + (count - 1) * spec.columnSpacing;
    return Columns{count, cell, std::max(0, (room - used) / 2)};
}

Placement place(const Spec& spec, int width, std::span<const int> heights) {
    Placement out;
    out.columns = columns(spec, width);
    out.cells.reserve(heights.size());
    int y = 0;
    int rowHeight = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(out.columns.count));
        if (column == 0 && i > 0) {
            y += rowHeight + spec.rowSpacing;
            rowHeight = 0;
        }
        out.cells.push_back({out.columns.leading + column * (out.columns.width + spec.columnSpacing), y});
        rowHeight = std::max(rowHeight, heights[i]);
    }
    out.height = heights.empty() ? 0 : y + rowHeight;
    return out;
}

}  // namespace orvane::AdaptiveGrid
