/*
 * Checks when a window counts as too small for its screen and should be enlarged to fill it.
 */
#include "core/model/window_frame.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// 0.9 of 1440 × 875 is 1296 × 787.5; a side below it (strictly) fills.
TEST(WindowFrame, NeedsVisibleFrameFill) {
    struct Case {
        FrameSize window;
        bool fill;
    };
    const FrameSize screen{1440, 875};
    // One short side is enough: 1295.9 × 875 fills although its height is the screen's own.
    const Case cases[] = {
        {{1000, 700}, true},    {{1300, 800}, false},    {{1296, 787.4}, true}, {{1296, 787.5}, false},
        {{1295.9, 875}, true},  {{1440, 875}, false},    {{2000, 2000}, false}, {{0, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(needsVisibleFrameFill(c.window, screen), c.fill) << c.window.width << "x" << c.window.height;
    }
    // Without a known screen size even a tiny window is left alone.
    EXPECT_FALSE(needsVisibleFrameFill({100, 100}, std::nullopt));
}

}  // namespace
}  // namespace orvane
