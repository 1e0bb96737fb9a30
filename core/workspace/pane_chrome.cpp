/*
 * Computes the colours and rectangles for drawing a pane, with no state. `statusChrome` takes its
 * base colour from `statusChromeColor`, then picks opacities by status and focus and applies them
 * through `withOpacity`. `dropHighlightRect` stands apart and works in the pane's own coordinates,
 * with the origin at its top left.
 */
#include "core/workspace/pane_chrome.hpp"

#include "core/model/theme.hpp"

namespace orvane {

namespace {

Color withOpacity(Color c, double opacity) {
    // Multiplied, not replaced: the ready colour's 0.35 with a border opacity of 0.5 ends at
    // 0.175.
    c.opacity *= opacity;
    return c;
}

}  // namespace

Color statusChromeColor(SessionStatus status) {
    switch (status.which()) {
        case SessionStatus::Case::ready: return {1, 1, 1, 0.35};
        case SessionStatus::Case::working: return {1, 1, 1, 1};
        case SessionStatus::Case::waiting: return Theme::amber;
        case SessionStatus::Case::idle:
        case SessionStatus::Case::done: return Theme::green;
        case SessionStatus::Case::failed: return Theme::red;
    }
    return Theme::red;
}

StatusChrome statusChrome(SessionStatus status, bool focused) {
    const Color colour = statusChromeColor(status);
    StatusChrome chrome;
    chrome.borderWidth = focused ? 1.5 : 1;
    double borderOpacity = 0.75;
    double washOpacity = 0.08;
    switch (status.which()) {
        case SessionStatus::Case::ready:
            borderOpacity = 0.5;
            break;
        case SessionStatus::Case::working:
            borderOpacity = 0.35;
            break;
        case SessionStatus::Case::waiting:
            washOpacity = 0.1;
            break;
        default:
            break;
    }
    // Comes after the switch so that focus overrides the opacity chosen by status.
    if (focused) borderOpacity = 0.9;
    chrome.border = withOpacity(colour, borderOpacity);
    // Ready gets a fixed black wash, tested first so that focus cannot remove it. Working falls
    // through both branches and has no wash.
    if (status.which() == SessionStatus::Case::ready) {
        chrome.wash = Color{0, 0, 0, 0.32};
    } else if (status.which() != SessionStatus::Case::working && !focused) {
        chrome.wash = withOpacity(colour, washOpacity);
    }
    return chrome;
}

PaneRect dropHighlightRect(PaneDropZone zone, double width, double height) {
    switch (zone) {
        case PaneDropZone::center: return {0, 0, width, height};
        case PaneDropZone::leading: return {0, 0, width / 2, height};
        // An 800 × 600 pane gives {400, 0, 400, 600} here.
        case PaneDropZone::trailing: return {width / 2, 0, width / 2, height};
        case PaneDropZone::top: return {0, 0, width, height / 2};
        case PaneDropZone::bottom: return {0, height / 2, width, height / 2};
    }
    return {0, 0, width, height};
}

}  // namespace orvane
