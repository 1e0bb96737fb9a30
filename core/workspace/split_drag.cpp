/*
 * Does the number work for laying out and dragging a split, without state. A length from
 * `lengthToShare` is what `draggedFractions` can take as `share` to turn points into fractions.
 */
#include "core/workspace/split_drag.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::split {

double lengthToShare(double length, std::size_t childCount) {
    const double dividers = childCount > 1 ? static_cast<double>(childCount - 1) : 0.0;
    const double share = length - dividerThickness * dividers;
    // NaN from a widget that was never laid out counts as nothing to share.
    return share > 0 ? share : 0.0;
}

std::vector<double> shownFractions(std::span<const double> fractions, std::size_t childCount) {
    if (fractions.size() == childCount) return {fractions.begin(), fractions.end()};
    return PaneNode::equalShares(childCount);
}

std::optional<std::vector<double>> draggedFractions(std::span<const double> base, std::size_t divider,
                                                    double translation, double share, double minimumLength) {
    if (!(share > 0) || !std::isfinite(translation)) return std::nullopt;
    if (divider + 1 >= base.size()) return std::nullopt;
    // With base {0.5, 0.5}, share 1000 and minimumLength 200, m is 0.2; a translation of 400 asks
    // for 0.9, is held at 0.8, and leaves the neighbour 0.2.
    const double m = std::max(minFraction, minimumLength / share);
    const double pair = base[divider] + base[divider + 1];
    // Past this check m is at most pair - m, so the limits below cannot cross.
    if (2 * m > pair) return std::nullopt;
    double a = base[divider] + translation / share;
    a = std::min(std::max(a, m), pair - m);
    std::vector<double> out(base.begin(), base.end());
    out[divider] = a;
    out[divider + 1] = pair - a;
    return out;
}

}  // namespace orvane::split
