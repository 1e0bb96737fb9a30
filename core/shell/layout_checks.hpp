// The geometric rules by which the self-test and the diagnostics watcher
// judge the workspace's terminal containers: two containers overlap only when
// they share more than one point in both directions (touching edges and
// sub-point rounding do not count), a subview overflows its container only
// when it is more than one point larger, and the watcher's violation.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvane {

struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
    double width = 0;
    double height = 0;
    bool operator==(const LayoutSize&) const = default;
};

// The common part of two rectangles; zero-sized where they do not meet.
[[nodiscard]] LayoutRect intersection(const LayoutRect& a, const LayoutRect& b);
// Wider and taller than 1.0.
[[nodiscard]] bool isOverlap(const LayoutRect& shared);

struct OverlapPair {
    std::size_t first = 0;
    std::size_t second = 0;
    LayoutRect shared;
    bool operator==(const OverlapPair&) const = default;
};

// Every overlapping pair i < j, in order.
[[nodiscard]] std::vector<OverlapPair> overlappingPairs(std::span<const LayoutRect> rects);

// A subview more than 1.0 wider or taller than its container's bounds.
[[nodiscard]] bool overflowsBounds(LayoutSize subview, LayoutSize bounds);

// One visible container as the watcher sees it.
struct WatchedContainer {
    LayoutRect inWindow;
    LayoutSize bounds;
    // Its direct subviews that are terminal views.
    std::vector<LayoutSize> terminalFrames;
};

// Two containers overlap, or one holds other than exactly one terminal view,
// or a terminal view's size differs at all from its container's.
[[nodiscard]] bool hasLayoutViolation(std::span<const WatchedContainer> containers);

}  // namespace orvane
