// What a pane's frame looks like: the wash and border a session's status
// gives it, and the part of the pane a session dragged over it would take.
#pragma once

#include <optional>

#include "core/model/color.hpp"
#include "core/model/pane_drop_zone.hpp"
#include "core/model/session_status.hpp"

namespace orvane {

// Pane corners and the gap kept inside and outside the frame, in points.
inline constexpr double kPaneCornerRadius = 8;
inline constexpr double kPaneInset = 2;

// The frame colour of a status, which may carry its own opacity (ready is a
// dim white); the chrome multiplies it by its own.
[[nodiscard]] Color statusChromeColor(SessionStatus status);

struct StatusChrome {
    std::optional<Color> wash;  // filled under the border; none: no wash
    Color border;               // opacity already multiplied in
    double borderWidth = 1;
    bool operator==(const StatusChrome&) const = default;
};

// Ready panes are dimmed whether focused or not; focus drops every other wash
// and strengthens the border.
[[nodiscard]] StatusChrome statusChrome(SessionStatus status, bool focused);

struct PaneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PaneRect&) const = default;
};

// The half (or whole) of a width × height pane that a drop into `zone` fills.
[[nodiscard]] PaneRect dropHighlightRect(PaneDropZone zone, double width, double height);

}  // namespace orvane
