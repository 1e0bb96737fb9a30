/*
 * Draws the mark from shapes given in grid units and renders it to images on request.
 * orvaneMarkIcon() calls orvaneMarkImage() for each size, which opens a painter on a clear image
 * and passes it to paintOrvaneMark(). That function can also be given a caller's painter, so it
 * saves and restores the painter's state.
 */
#include "app/ui/orvane_mark.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {
// The mark is laid out on a 1024 × 1024 grid.
constexpr qreal kGrid = 1024.0;
}  // namespace

void paintOrvaneMark(QPainter& painter, const QRectF& frame) {
    const qreal edge = std::min(frame.width(), frame.height());
    // A 200 × 100 frame gives an edge of 100 and an origin 50 right of the frame's left side.
    const QPointF origin(frame.x() + (frame.width() - edge) / 2, frame.y() + (frame.height() - edge) / 2);
    // With an edge of 64, s is 0.0625 and the 52-unit strokes come out 3.25 wide.
    const qreal s = edge / kGrid;
    auto at = [&](qreal x, qreal y) { return QPointF(origin.x() + x * s, origin.y() + y * s); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(origin, QSizeF(edge, edge)), 234 * s, 234 * s);
    painter.fillPath(tile, Qt::black);

    QPen chevron(Qt::white, 52 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    chevron.setMiterLimit(10);
    painter.setPen(chevron);
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {at(342, 352), at(490, 472), at(342, 592)};
    painter.drawPolyline(points, 3);

    QPen underscore(qColor(Theme::accent), 52 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    underscore.setMiterLimit(10);
    painter.setPen(underscore);
    painter.drawLine(at(442, 672), at(682, 672));

    painter.restore();
}

QImage orvaneMarkImage(int size, qreal devicePixelRatio) {
    // Size 16 at ratio 1.5 needs 24 real pixels.
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that it draws in logical units and the frame below is
    // `size`, not `pixels`.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintOrvaneMark(painter, QRectF(0, 0, size, size));
    return image;
}

QIcon orvaneMarkIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(orvaneMarkImage(size)));
    return icon;
}

}  // namespace orvane
