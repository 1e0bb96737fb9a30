/*
 * Paints a percentage as a capsule in one of two looks. The setters store a value and ask for a
 * repaint; paintEvent then takes the width from fillWidth(), so the bar follows resizing without
 * stored geometry. The look is fixed at construction and decides height, minimum fill, shading and
 * marks.
 */
#include "app/ui/quota_gauge_bar.hpp"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/nav_texts.hpp"

namespace orvane {

QuotaGaugeBar::QuotaGaugeBar(QWidget* parent, Look look)
    : QWidget(parent), look_(look), color_(qColor(Theme::textSecondary)) {
    setFixedHeight(look == Look::detailed ? kDetailedHeight : kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuotaGaugeBar::setPercent(double percent) {
    percent_ = percent;
    update();
}

void QuotaGaugeBar::setFillColor(const QColor& color) {
    color_ = color;
    update();
}

double QuotaGaugeBar::fillWidth() const {
    if (look_ == Look::compact) return gaugeFillWidth(percent_, width());
    // Written as a negation so that NaN also gives no fill, along with zero and negative values.
    if (!(percent_ > 0)) return 0;
    // At a width of 200 and a height of 7, 2 % gives 4 and is raised to 7, 50 % gives 100, and 130
    // % is held at 200.
    return std::max(width() * std::min(percent_ / 100, 1.0), static_cast<double>(height()));
}

void QuotaGaugeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // Keeps the fill and the marks within the track's rounded ends.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, qRound(255 * 0.07)));
    p.drawRoundedRect(track, radius, radius);
    const QRectF fill(0, 0, fillWidth(), track.height());
    if (look_ == Look::compact) {
        p.setBrush(color_);
        p.drawRoundedRect(fill, radius, radius);
        return;
    }
    if (fill.width() > 0) {
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        QColor start = color_;
        // Sets the alpha outright, so a fill colour's own transparency counts only at the right
        // end.
        start.setAlphaF(0.65f);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, color_);
        p.setBrush(gradient);
        p.drawRoundedRect(fill, radius, radius);
    }
    // Over the fill, on every window, reset or not.
    for (double mark : {90.0, 75.0}) {
        p.fillRect(QRectF(track.width() * mark / 100, 0, 1.5, track.height()), QColor(255, 255, 255, qRound(255 * 0.22)));
    }
}

// Levels above 2 count as red and those below 1 as secondary text.
QColor quotaLevelColor(int level) {
    if (level >= 2) return qColor(Theme::red);
    if (level == 1) return qColor(Theme::amber);
    return qColor(Theme::textSecondary);
}

}  // namespace orvane
