/*
 * Compares containers with each other by rectangle and terminal views with their container by
 * size. hasLayoutViolation passes the window rectangles to overlappingPairs, which intersects each
 * pair once and keeps what isOverlap accepts; the terminal views are looked at only when no pair
 * is left. overflowsBounds stands apart and plays no part in that verdict.
 */
#include "core/shell/layout_checks.hpp"

#include <algorithm>

namespace orvane {

LayoutRect intersection(const LayoutRect& a, const LayoutRect& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that merely touch pass this test and give a zero width or height, which isOverlap
    // then turns down.
    if (right < left || bottom < top) return {};
    return {left, top, right - left, bottom - top};
}

bool isOverlap(const LayoutRect& shared) { return shared.width > 1.0 && shared.height > 1.0; }

std::vector<OverlapPair> overlappingPairs(std::span<const LayoutRect> rects) {
    std::vector<OverlapPair> pairs;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const LayoutRect shared = intersection(rects[i], rects[j]);
            if (isOverlap(shared)) pairs.push_back({i, j, shared});
        }
    }
    return pairs;
}

bool overflowsBounds(LayoutSize subview, LayoutSize bounds) {
    return subview.width > bounds.width + 1.0 || subview.height > bounds.height + 1.0;
}

bool hasLayoutViolation(std::span<const WatchedContainer> containers) {
    std::vector<LayoutRect> rects;
    rects.reserve(containers.size());
    for (const WatchedContainer& c : containers) rects.push_back(c.inWindow);
    if (!overlappingPairs(rects).empty()) return true;
    return std::any_of(containers.begin(), containers.end(), [](const WatchedContainer& c) {
        // The one-point tolerance does not apply here: a width of 800 against 800.5 is a
        // violation.
        return c.terminalFrames.size() != 1 ||
               std::any_of(c.terminalFrames.begin(), c.terminalFrames.end(), [&](const LayoutSize& t) {
                   return t.width != c.bounds.width || t.height != c.bounds.height;
               });
    });
}

}  // namespace orvane
