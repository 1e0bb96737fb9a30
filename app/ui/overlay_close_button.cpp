/*
 * Paints a round button with a cross and turns a click into the store's closeOverlays(). Enter and
 * leave events set hovering_ and start the fade, whose steps bring paintEvent() back with a new
 * amount.
 */
#include "app/ui/overlay_close_button.hpp"

#include <QPainter>

#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

OverlayCloseButton::OverlayCloseButton(AppStore& store, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    retranslate();
    fade_ = new HoverFade(this);
    // The store is the connection's context, so the connection ends with the store and the
    // captured reference is not used after that.
    connect(this, &QAbstractButton::clicked, &store, [&store] { store.closeOverlays(); });
}

void OverlayCloseButton::retranslate() { setToolTip(QString::fromStdString(L10n::t("overlay.close"))); }

void OverlayCloseButton::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    fade_->setHovering(hovering);
}

void OverlayCloseButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void OverlayCloseButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void OverlayCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1-pixel outline inside the widget; at the edge itself
    // its outer half would be clipped.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(qColor(Theme::hairline), 1));
    // White at 5 % opacity at rest, 7.5 % halfway and 10 % at full hover.
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(0.05 + 0.05 * fade_->amount())));
    painter.drawEllipse(circle);
    // The cross follows hovering_ and changes colour at once, while the fill fades.
    const QColor tint = hovering_ ? qColor(Theme::textPrimary) : qColor(Theme::textSecondary);
    const int glyph = 12;
    const QPixmap mark = symbolPixmap("xmark", glyph, tint, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0), mark);
}

}  // namespace orvane
