/*
 * Draws a small symbol-and-text button whose colours follow a fade level. Enter and leave events
 * go through setHovering(), which starts the fade; the fade asks for repaints, and paintEvent()
 * reads the level afresh each time. sizeHint() and paintEvent() use the same paddings and font and
 * have to change together, or the label no longer fits.
 */
#include "app/ui/hover_button.hpp"

#include "app/ui/hover_fade.hpp"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/symbols.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

constexpr int kIconSide = 10;
constexpr int kGap = 5;
constexpr int kPadX = 8;
constexpr int kPadY = 4;

QColor mix(const QColor& a, const QColor& b, double t) {
    // Linear in each channel, alpha included: t = 0 gives a and t = 1 gives b; reds of 0.2 and 0.6
    // at t = 0.25 give 0.3.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

HoverButton::HoverButton(const QString& label, std::string icon, QColor tint, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), tint_(tint) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fade_ = new HoverFade(this);
}

// Leaves icon_ empty and tint_ invalid, so a subclass made this way brings its own paintEvent()
// and size.
HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    fade_ = new HoverFade(this);
}

double HoverButton::hoverLevel() const { return fade_->amount(); }

void HoverButton::setLabel(const QString& label) {
    setText(label);
    updateGeometry();
    update();
}

QSize HoverButton::sizeHint() const {
    const QFontMetrics metrics(resizedFont(font(), 10.5, QFont::DemiBold));
    // A label 40 pixels wide asks for 8 + 10 + 5 + 40 + 8 = 71. The height is the taller of symbol
    // and text line, plus 8.
    return {kPadX + kIconSide + kGap + metrics.horizontalAdvance(text()) + kPadX,
            kPadY + std::max(kIconSide, metrics.height()) + kPadY};
}

void HoverButton::setHovering(bool hovering) {
    // A repeated state would restart the running fade and stretch it.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    fade_->setHovering(hovering);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void HoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void HoverButton::paintEvent(QPaintEvent*) {
    const double level = hoverLevel();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (level > 0) {
        QColor fill = tint_;
        // Replaces the tint's own alpha: 12 % at full hover, 6 % at level 0.5.
        fill.setAlphaF(float(0.12 * level));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(shape, fill);
    }
    const QColor ink = mix(qColor(Theme::textSecondary), tint_, level);
    const int iconY = (height() - kIconSide) / 2;
    painter.drawPixmap(kPadX, iconY, symbolPixmap(icon_, kIconSide, ink, devicePixelRatioF()));
    painter.setFont(resizedFont(font(), 10.5, QFont::DemiBold));
    painter.setPen(ink);
    const QRect textRect(kPadX + kIconSide + kGap, 0, width() - kPadX - kIconSide - kGap, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace orvane
