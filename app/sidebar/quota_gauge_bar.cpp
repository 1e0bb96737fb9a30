/*
 * Draws a percentage as a capsule-shaped bar: the setters store a value and ask for a repaint, and
 * painting works the fill out from the current width, so a resize needs no extra step.
 */
#include "app/sidebar/quota_gauge_bar.hpp"

#include <QPainter>
#include <QPainterPath>

#include "app/workspace/terminal_theme.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/nav_texts.hpp"

namespace orvane {

QuotaGaugeBar::QuotaGaugeBar(QWidget* parent) : QWidget(parent), color_(qColor(Theme::textSecondary)) {
    setFixedHeight(kHeight);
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

double QuotaGaugeBar::fillWidth() const { return gaugeFillWidth(percent_, width()); }

void QuotaGaugeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // Clipping to the track keeps a fill too narrow for its own round ends inside the capsule's
    // curve.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, qRound(255 * 0.07)));
    p.drawRoundedRect(track, radius, radius);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(0, 0, fillWidth(), track.height()), radius, radius);
}

QColor quotaLevelColor(int level) {
    // Levels above 2 are red too, and those below 1 take the plain colour.
    if (level >= 2) return qColor(Theme::red);
    if (level == 1) return qColor(Theme::amber);
    return qColor(Theme::textSecondary);
}

}  // namespace orvane
