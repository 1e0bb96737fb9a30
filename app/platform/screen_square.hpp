// A few pixels that change often (a breathing dot's frame, a terminal's echo)
// put straight onto their window on screen, past the backing store. A flush
// of the backing store over a square it flushed a frame ago first waits for
// the X server to finish reading the shared image (a round trip each frame,
// which wakes the X server and Qt's reader thread); the few pixels of a
// small square sent in the request itself need no wait and no reply.
// X11 at a scale of 1 only: elsewhere it declines, and the caller repaints
// through the backing store as usual.
#pragma once

#include <QPoint>

#include <optional>

class QImage;
class QWidget;

namespace orvane {

// Where `widget` stands in the window that holds its pixels on screen, when
// all of it shows there: shown, inside each of its ancestors, with no widget
// stacked above it over its square and no graphics effect on the way.
[[nodiscard]] std::optional<QPoint> wholeOnScreenAt(const QWidget& widget);

// Puts `image` (`widget`'s size at a scale of 1, 32-bit ARGB, premultiplied)
// over `widget` on screen. False when it cannot, and then nothing was sent.
[[nodiscard]] bool putOnScreen(const QWidget& widget, const QImage& image);

// Puts `image` (a scale of 1, 32-bit RGB or premultiplied ARGB) at `at` in
// `window`, a window whose X11 window is its own, without asking whether
// anything covers that place. False when it cannot, and then nothing was
// sent.
[[nodiscard]] bool putOnWindow(const QWidget& window, QPoint at, const QImage& image);

}  // namespace orvane
