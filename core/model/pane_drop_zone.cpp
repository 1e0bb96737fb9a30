/*
 * Scores each edge by the pointer's distance from it in band depths and returns the lowest below
 * 1, or the centre if none is.
 */
#include "core/model/pane_drop_zone.hpp"

#include <algorithm>

#include "core/model/pane_axis.hpp"

namespace orvane {

PaneDropZone hitTestDropZone(double x, double y, double width, double height) {
    // The negated form turns away NaN sizes too.
    if (!(width > 0) || !(height > 0)) return PaneDropZone::center;
    const double bandX = std::clamp(0.3 * width, 44.0, 160.0);
    const double bandY = std::clamp(0.3 * height, 36.0, 120.0);

    PaneDropZone best = PaneDropZone::center;
    double bestScore = 1.0;  // only a score below 1 is inside a band
    auto offer = [&](PaneDropZone zone, double score) {
        // Strictly smaller: of equal scores the earlier candidate stays.
        if (score < bestScore) {
            best = zone;
            bestScore = score;
        }
    };
    if (width * 0.5 >= minimumPaneLength(PaneAxis::horizontal)) {
        offer(PaneDropZone::leading, x / bandX);
        offer(PaneDropZone::trailing, (width - x) / bandX);
    }
    if (height * 0.5 >= minimumPaneLength(PaneAxis::vertical)) {
        offer(PaneDropZone::top, y / bandY);
        offer(PaneDropZone::bottom, (height - y) / bandY);
    }
    // At (80, 30) over a pane of 1000 by 300 the bands are 160 and 90 deep: leading scores 0.5 and
    // top 0.33, so top wins.
    return best;
}

}  // namespace orvane
