#include "core/workspace/popover_placement.hpp"

#include <algorithm>

namespace orvane::PopoverPlacement {

Rect place(Rect anchor, int width, int height, Rect screen, Align align, int gap) {
    int x = anchor.x;
    if (align == Align::centre) x = anchor.x + anchor.width / 2 - width / 2;
    if (align == Align::trailing) x = anchor.x + anchor.width - width;
    int y = anchor.y + anchor.height + gap;
    const int left = screen.x + screenMargin;
    const int right = screen.x + screen.width - screenMargin;
    const int top = screen.y + screenMargin;
    const int bottom = screen.y + screen.height - screenMargin;
    // The right edge first, then the left: a popover wider than the screen
    // keeps its leading edge in view.
    x = std::max(std::min(x, right - width), left);
    if (y + height > bottom) {
        const int above = anchor.y - gap - height;
        y = above >= top ? above : std::max(top, bottom - height);
    }
    return {x, y, width, height};
}

}  // namespace orvane::PopoverPlacement
