// Where a popover opens: under its button (over it when there is no room
// below), lined up with its leading edge, centred on it or lined up with
// its trailing edge, and moved only
// as far as it takes to stay on the screen, so the button stays in its span.
#pragma once

namespace orvane::PopoverPlacement {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

enum class Align { leading, centre, trailing };

// The gap kept to the screen's edges.
inline constexpr int screenMargin = 8;

// The popover's frame for a button at `anchor`, both in screen coordinates;
// `screen` is the available area of the button's screen.
[[nodiscard]] Rect place(Rect anchor, int width, int height, Rect screen, Align align = Align::centre, int gap = 0);

}  // namespace orvane::PopoverPlacement
