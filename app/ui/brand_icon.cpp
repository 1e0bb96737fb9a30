/*
 * Draws a session kind into a square transparent pixmap, from a PNG logo if one loads and from the
 * kind's symbol otherwise. pixmap asks brandImage, which looks in a process-wide cache and then in
 * the folder; a null image is its sign for the fallback.
 */
#include "app/ui/brand_icon.hpp"

#include <QHash>
#include <QPainter>

#include <cmath>

#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"

namespace orvane {

namespace {

QString& folder() {
    static QString f = QStringLiteral(":/brand");
    return f;
}

// By the kind's raw value; only successful loads.
QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}

QImage brandImage(SessionKind kind) {
    if (!isAgent(kind)) return {};
    const QString raw = QString::fromUtf8(rawValue(kind).data(), qsizetype(rawValue(kind).size()));
    // The key holds the folder as well, so after setImageFolder a logo cached from the old folder
    // is not returned.
    const QString key = folder() + QLatin1Char('/') + raw;
    if (auto it = cache().constFind(key); it != cache().constEnd()) return *it;
    QImage image(key + QStringLiteral(".png"));
    if (image.isNull()) return {};
    cache().insert(key, image);
    return image;
}

}  // namespace

namespace BrandIcon {

void setImageFolder(const QString& f) { folder() = f; }
QString imageFolder() { return folder(); }

QPixmap pixmap(SessionKind kind, int size, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QPixmap out(pixels, pixels);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QImage image = brandImage(kind);
    if (!image.isNull()) {
        // Fit, keeping the aspect ratio, centred.
        QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size, size), Qt::KeepAspectRatio);
        // Drawn in logical units: a 200 by 100 logo at size 20 becomes 20 by 10, placed 5 from the
        // top.
        const QRectF target((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, image);
        return out;
    }
    // Size 20 gives a symbol of 17 and an offset of 1.5 on each side.
    const int symbol = std::max(1, qRound(size * 0.85));
    const QPixmap glyph = symbolPixmap(symbolName(kind), symbol, qColor(color(kind)), devicePixelRatio);
    const qreal offset = (size - symbol) / 2.0;
    painter.drawPixmap(QPointF(offset, offset), glyph);
    return out;
}

}  // namespace BrandIcon

}  // namespace orvane
