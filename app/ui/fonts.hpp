// The system's font at the design's sizes, proportional or fixed-pitch.
// Most views give sizes in points; the sidebar's rows give them in pixels.
#pragma once

#include <QFont>

namespace orvane {

enum class FontFace { proportional, monospaced };

[[nodiscard]] QFont pointFont(double points, QFont::Weight weight = QFont::Normal,
                              FontFace face = FontFace::proportional);
// At `pixels` rounded to a whole pixel, at least one; made once for each
// size, weight and face (GUI thread only).
[[nodiscard]] QFont pixelFont(double pixels, QFont::Weight weight = QFont::Normal,
                              FontFace face = FontFace::proportional);
// `base` at `points` and `weight`, the rest of it kept.
[[nodiscard]] QFont resizedFont(QFont base, double points, QFont::Weight weight = QFont::Normal);

}  // namespace orvane
