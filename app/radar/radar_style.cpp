#include "app/radar/radar_style.hpp"

#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "core/radar/radar_cards.hpp"

namespace orvane::radar {

QColor tint(const Color& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity * opacity));
}

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

QFont font(double size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

QFont monoFont(double size, QFont::Weight weight) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& stroke) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(stroke.alpha() > 0 ? QPen(stroke, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}

void fillCapsule(QPainter& p, const QRectF& r, const QColor& fill, const QColor& stroke) {
    fillRounded(p, r, r.height() / 2, fill, stroke);
}

bool openLink(const QString& address) {
    if (!RadarCards::isOpenableLink(address.toStdString())) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace orvane::radar
