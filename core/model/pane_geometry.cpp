// Geometry of the pane tree: how a split shares out its length, and the size
// of one pane in a laid-out tree.
#include <algorithm>
#include <cmath>

#include "core/model/pane_node.hpp"

namespace orvane {

std::vector<double> PaneNode::childLengths(std::span<const double> fractions, double total, double minimum) {
    const std::size_t n = fractions.size();
    if (n == 0) return {};
    // Callers may pass fractions that never went through a tree.
    const std::vector<double> shares = detail::usableFractions(fractions, n);

    std::vector<double> lengths(n);
    double others = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lengths[i] = std::floor(total * shares[i]);
        if (i + 1 < n) others += lengths[i];
    }
    // The last child takes what the rounding left over.
    lengths[n - 1] = std::max(total - others, 0.0);

    const double floorLength = std::min(std::floor(total / static_cast<double>(n)), minimum);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(lengths[i] < floorLength)) continue;
        double deficit = floorLength - lengths[i];
        lengths[i] = floorLength;
        while (deficit > 0) {
            // The longest child above the floor gives; the first of equals.
            std::size_t donor = n;
            for (std::size_t k = 0; k < n; ++k) {
                if (lengths[k] > floorLength && (donor == n || lengths[k] > lengths[donor])) donor = k;
            }
            if (donor == n) break;
            double take = std::min(lengths[donor] - floorLength, deficit);
            if (!(take > 0)) break;
            lengths[donor] -= take;
            deficit -= take;
        }
    }
    return lengths;
}

std::optional<PaneNode::Size> PaneNode::leafSize(const Uuid& leafID, double width, double height) const {
    if (auto l = asLeaf()) return l->id == leafID ? std::optional(Size{width, height}) : std::nullopt;
    const auto& s = *asSplit();
    const std::size_t n = s.children.size();
    if (n == 0) return std::nullopt;
    const bool horizontal = s.axis == PaneAxis::horizontal;
    double length = (horizontal ? width : height) - dividerAllowance * static_cast<double>(n - 1);
    length = std::max(length, 0.0);
    auto lengths = childLengths(s.fractions, length, minimumPaneLength(s.axis));
    for (std::size_t i = 0; i < n; ++i) {
        auto size = horizontal ? s.children[i].leafSize(leafID, lengths[i], height)
                               : s.children[i].leafSize(leafID, width, lengths[i]);
        if (size) return size;
    }
    return std::nullopt;
}

}  // namespace orvane
