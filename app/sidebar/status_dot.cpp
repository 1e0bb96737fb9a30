#include "app/sidebar/status_dot.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "app/workspace/terminal_theme.hpp"
#include "core/sidebar/session_row_rules.hpp"

namespace orvane {

PulseClock::PulseClock(TimeSource now, QObject* parent) : QObject(parent), now_(std::move(now)) {
    elapsed_.start();
    timer_.setInterval(frameMs);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &PulseClock::tick);
}

PulseClock& PulseClock::shared() {
    // Owned by the application, so its timer goes before the event loop does.
    static QPointer<PulseClock> clock;
    if (!clock) clock = new PulseClock({}, QCoreApplication::instance());
    return *clock;
}

double PulseClock::now() const {
    if (now_) return now_();
    return static_cast<double>(elapsed_.elapsed()) / 1000.0;
}

void PulseClock::subscribe(QWidget* widget) {
    if (std::find(subscribers_.begin(), subscribers_.end(), widget) != subscribers_.end()) return;
    subscribers_.push_back(widget);
    if (!timer_.isActive()) timer_.start();
}

void PulseClock::unsubscribe(QWidget* widget) {
    std::erase(subscribers_, widget);
    if (subscribers_.empty()) timer_.stop();
}

void PulseClock::tick() {
    for (QWidget* w : subscribers_) w->update();
}

StatusDot::StatusDot(SessionStatus status, QWidget* parent, PulseClock* clock)
    : QWidget(parent), clock_(clock ? *clock : PulseClock::shared()), status_(status) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StatusDot::~StatusDot() {
    if (subscribed_) clock_.unsubscribe(this);
}

void StatusDot::setStatus(SessionStatus status) {
    if (status == status_) return;
    status_ = status;
    follow();
    update();
}

void StatusDot::setOpacityFactor(double factor) {
    if (factor == factor_) return;
    factor_ = factor;
    update();
}

double StatusDot::currentOpacity() const { return dotOpacity(status_, clock_.now()) * factor_; }

// Breathes only while it pulses and can be seen: a folded project's dots
// keep no timer awake.
void StatusDot::follow() {
    const bool want = dotPulses(status_) && isVisible();
    if (want == subscribed_) return;
    subscribed_ = want;
    if (want) {
        clock_.subscribe(this);
    } else {
        clock_.unsubscribe(this);
    }
}

void StatusDot::showEvent(QShowEvent* event) {
    follow();
    QWidget::showEvent(event);
}

void StatusDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(color(status_)));
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
}

}  // namespace orvane
