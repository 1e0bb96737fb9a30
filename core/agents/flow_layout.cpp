/*
 * Places boxes left to right in one pass, wrapping at the right edge, and returns their corners
 * with the total size.
 */
#include "core/agents/flow_layout.hpp"

#include <algorithm>

namespace orvane::FlowLayout {

Arrangement arrange(std::span<const Size> children, std::optional<double> width, double spacing) {
    const double available = width.value_or(defaultWidth);
    Arrangement out;
    out.origins.reserve(children.size());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Size& child : children) {
        // With width 100 and spacing 10, boxes 50 and 40 wide share a row, since 60 + 40 does not
        // exceed 100.
        if (x > 0 && x + child.width > available) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.origins.push_back({x, y});
        x += child.width + spacing;
        rowHeight = std::max(rowHeight, child.height);
    }
    out.size = {available, y + rowHeight};
    return out;
}

}  // namespace orvane::FlowLayout
