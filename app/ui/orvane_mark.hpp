// The application's mark: a terminal prompt (a white chevron and an accent
// underscore) on a black rounded tile, drawn from shapes at any size. The
// tray draws the attention count into it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

namespace orvane {

// Into `frame` (a square; drawn in its centre square otherwise).
void paintOrvaneMark(QPainter& painter, const QRectF& frame);
// `size` logical pixels square at `devicePixelRatio`, on transparency.
[[nodiscard]] QImage orvaneMarkImage(int size, qreal devicePixelRatio = 1.0);
// The window icon: the mark at the sizes window managers and docks ask for.
[[nodiscard]] QIcon orvaneMarkIcon();

}  // namespace orvane
