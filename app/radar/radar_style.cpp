/*
 * Turns the model's colours and sizes into Qt's and draws the shared shapes, with capsules going
 * through fillRounded().
 */
#include "app/radar/radar_style.hpp"

#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QUrl>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "core/radar/radar_cards.hpp"

namespace orvane::radar {

// The opacities multiply: a colour of 0.8 at 0.5 comes out at 0.4.
QColor tint(const Color& color, double opacity) { return withOpacity(color, color.opacity * opacity); }

QColor white(double opacity) { return withOpacity({1, 1, 1, 1}, opacity); }

QFont font(double size, QFont::Weight weight) { return pixelFont(size, weight); }

QFont monoFont(double size, QFont::Weight weight) { return pixelFont(size, weight, FontFace::monospaced); }

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& stroke) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half pixel inset keeps the whole stroke inside r.
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(stroke.alpha() > 0 ? QPen(stroke, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}

void fillCapsule(QPainter& p, const QRectF& r, const QColor& fill, const QColor& stroke) {
    fillRounded(p, r, r.height() / 2, fill, stroke);
}

QString plainTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    return QStringLiteral("<p>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
}

bool openLink(const QString& address) {
    if (!RadarCards::isOpenableLink(address.toStdString())) return false;
    // Strict parsing rejects a malformed address where the default mode would try to repair it,
    // and an address without a host is refused too.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace orvane::radar
