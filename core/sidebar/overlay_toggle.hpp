// The one rule of every sidebar control that opens an overlay panel: a click
// on the open panel's control closes every panel, a click on another
// control switches to its panel.
#pragma once

#include <concepts>

namespace orvane {

// Reads the flag before the click, closes all overlays, then writes the
// negation of what it read.
template <std::invocable ReadFlag, std::invocable CloseOverlays, std::invocable<bool> WriteFlag>
void toggleOverlay(ReadFlag&& readFlag, CloseOverlays&& closeOverlays, WriteFlag&& writeFlag) {
    const bool before = static_cast<bool>(readFlag());
    closeOverlays();
    writeFlag(!before);
}

}  // namespace orvane
