/*
 * Walks the sections downwards with a running y and returns the single unbroken run that meets the
 * band, stopping once the band is passed.
 */
#include "core/sidebar/section_band.hpp"

#include <cstdint>

namespace orvane {

SectionRange sectionsInBand(std::span<const int> heights, int offset, int spacing, int top, int bottom) {
    if (bottom <= top) return {};
    // Wide enough that thousands of tall sections cannot overflow.
    std::int64_t y = offset;
    std::size_t first = heights.size();
    std::size_t end = heights.size();
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const std::int64_t height = heights[i] > 0 ? heights[i] : 0;
        // A section of no height is tested as if 1 tall, or it could never meet the band; y still
        // advances by its real height.
        const std::int64_t last = height > 0 ? y + height : y + 1;
        const bool meets = last > top && y < bottom;
        if (meets && first == heights.size()) first = i;
        if (!meets && first != heights.size()) {
            end = i;
            break;
        }
        if (y >= bottom) break;
        y += height + spacing;
    }
    if (first == heights.size()) return {};
    return {first, end};
}

}  // namespace orvane
