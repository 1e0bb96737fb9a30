#include "core/workspace/pane_chrome.hpp"

#include <gtest/gtest.h>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

Color times(Color c, double opacity) {
    c.opacity *= opacity;
    return c;
}

TEST(StatusChrome, WashAndBorderPerStatusAndFocus) {
    const Color white{1, 1, 1, 1};
    const Color black32{0, 0, 0, 0.32};
    struct Case {
        SessionStatus status;
        bool focused;
        std::optional<Color> wash;
        Color border;
        double width;
    };
    const Case cases[] = {
        // Ready is dimmed either way; its colour carries 0.35 already.
        {SessionStatus::ready, false, black32, {1, 1, 1, 0.35 * 0.5}, 1},
        {SessionStatus::ready, true, black32, {1, 1, 1, 0.35 * 0.9}, 1.5},
        {SessionStatus::working, false, std::nullopt, times(white, 0.35), 1},
        {SessionStatus::working, true, std::nullopt, times(white, 0.9), 1.5},
        {SessionStatus::waiting, false, times(Theme::amber, 0.1), times(Theme::amber, 0.75), 1},
        {SessionStatus::waiting, true, std::nullopt, times(Theme::amber, 0.9), 1.5},
        {SessionStatus::idle, false, times(Theme::green, 0.08), times(Theme::green, 0.75), 1},
        {SessionStatus::done, false, times(Theme::green, 0.08), times(Theme::green, 0.75), 1},
        {SessionStatus::failed(3), false, times(Theme::red, 0.08), times(Theme::red, 0.75), 1},
        {SessionStatus::failed(0), true, std::nullopt, times(Theme::red, 0.9), 1.5},
    };
    for (const auto& c : cases) {
        const StatusChrome chrome = statusChrome(c.status, c.focused);
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.status.which()) << " focused " << c.focused);
        ASSERT_EQ(chrome.wash.has_value(), c.wash.has_value());
        if (c.wash) {
            EXPECT_DOUBLE_EQ(chrome.wash->opacity, c.wash->opacity);
            EXPECT_EQ(chrome.wash->red, c.wash->red);
        }
        EXPECT_EQ(chrome.border.red, c.border.red);
        EXPECT_DOUBLE_EQ(chrome.border.opacity, c.border.opacity);
        EXPECT_EQ(chrome.borderWidth, c.width);
    }
}

// The highlight is the part of the pane the zone under the pointer gives the
// dropped session, so it must follow the hit test at every point.
TEST(DropHighlight, FollowsTheZoneUnderThePointer) {
    struct Case {
        double x, y, w, h;
        PaneRect expected;
    };
    const Case cases[] = {
        {50, 30, 1000, 600, {0, 0, 1000, 300}},      // top beats leading at the corner
        {500, 580, 1000, 600, {0, 300, 1000, 300}},  // bottom
        {100, 125, 1000, 250, {0, 0, 500, 250}},     // too low for top/bottom: leading
        {990, 125, 1000, 250, {500, 0, 500, 250}},   // trailing
        {170, 125, 1000, 250, {0, 0, 1000, 250}},    // past the band: centre
        {5, 250, 700, 500, {0, 0, 700, 500}},        // too narrow for the sides
        {0, 0, 0, 0, {0, 0, 0, 0}},                  // not measured yet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropHighlightRect(hitTestDropZone(c.x, c.y, c.w, c.h), c.w, c.h), c.expected)
            << c.x << "," << c.y << " in " << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace orvane
