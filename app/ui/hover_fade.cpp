/*
 * Runs one number between 0 and 1 and repaints the owner at each step.
 */
#include "app/ui/hover_fade.hpp"

#include <QVariantAnimation>
#include <QWidget>

namespace orvane {

HoverFade::HoverFade(QWidget* owner) : QObject(owner), owner_(owner), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toDouble();
        owner_->update();
    });
}

void HoverFade::setHovering(bool hovering) {
    animation_->stop();
    // Starting from the current amount avoids a jump when the pointer turns back: leaving at 0.4
    // fades from 0.4 to 0.
    animation_->setStartValue(amount_);
    animation_->setEndValue(hovering ? 1.0 : 0.0);
    animation_->start();
}

}  // namespace orvane
