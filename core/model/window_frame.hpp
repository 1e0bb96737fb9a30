// When the main window should be grown to cover its screen: a window that
// opens small (a first start, a window manager's default) is filled, one the
// user already sized to nearly the whole screen is kept.
#pragma once

#include <optional>

namespace orvane {

struct FrameSize {
    double width = 0;
    double height = 0;

    bool operator==(const FrameSize&) const = default;
};

// Narrower than 0.9 of the available width, or failing that lower than 0.9
// of the available height (both strict); false without a screen.
[[nodiscard]] constexpr bool needsVisibleFrameFill(FrameSize window, std::optional<FrameSize> available) {
    if (!available) return false;
    if (window.width < 0.9 * available->width) return true;
    return window.height < 0.9 * available->height;
}

}  // namespace orvane
