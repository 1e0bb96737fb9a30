/*
 * Turns an arc by a timer that runs from the show event to the hide event, so a hidden spinner
 * causes no work. Each tick advances the angle and asks for a repaint, and painting derives its
 * sizes from the contents rectangle.
 */
#include "app/ui/small_spinner.hpp"

#include <QPainter>

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"

namespace orvane {

SmallSpinner::SmallSpinner(int diameter, QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a turn in 960 ms; the modulo keeps the angle
        // below 360.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void SmallSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void SmallSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inside(contentsRect());
    // An eighth of the width, but at least 1.5: 16 gives 2, while 10 would give 1.25 and gets 1.5.
    const qreal pen = std::max<qreal>(1.5, inside.width() / 8.0);
    const QRectF box = inside.adjusted(pen, pen, -pen, -pen);
    QColor track = qColor(Theme::textSecondary);
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(qColor(Theme::textSecondary), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, counter-clockwise, so the negated start turns the
    // 100-degree arc clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

}  // namespace orvane
