#include "app/sidebar/status_dot.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/ui/colors.hpp"
#include "core/sidebar/session_row_rules.hpp"

namespace orvane {

PulseClock::PulseClock(TimeSource now, QObject* parent) : QObject(parent), now_(std::move(now)) {
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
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

void PulseClock::subscribe(StatusDot* dot) {
    if (std::find(subscribers_.begin(), subscribers_.end(), dot) != subscribers_.end()) return;
    subscribers_.push_back(dot);
    paused_ = false;
    if (!timer_.isActive()) scheduleNext();
}

void PulseClock::unsubscribe(StatusDot* dot) {
    std::erase(subscribers_, dot);
    if (subscribers_.empty()) timer_.stop();
}

void PulseClock::tick() {
    // A minimised window shows no breath: no frame until it comes back.
    bool anyShown = false;
    for (StatusDot* dot : subscribers_) {
        QWidget* window = dot->host()->window();
        watchWindow(window);
        anyShown = anyShown || !window->isMinimized();
    }
    if (!subscribers_.empty() && !anyShown) {
        paused_ = true;
        timer_.stop();
        return;
    }
    for (StatusDot* dot : subscribers_) dot->repaint();
    // Paint now, in this turn of the loop, rather than in one more turn
    // woken for the update request alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    if (!subscribers_.empty()) scheduleNext();
}

void PulseClock::watchWindow(QWidget* window) {
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
    windows_.push_back(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] { std::erase(windows_, window); });
}

bool PulseClock::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && paused_ && !static_cast<QWidget*>(watched)->isMinimized()) {
        paused_ = false;
        if (!subscribers_.empty() && !timer_.isActive()) scheduleNext();
    }
    return QObject::eventFilter(watched, event);
}

void PulseClock::scheduleNext() {
    const double t = now();
    timer_.start(std::max(1, static_cast<int>(std::lround((nextPulseFrame(t) - t) * 1000))));
}

StatusDot::StatusDot(SessionStatus status, QWidget* host, PulseClock* clock)
    : QObject(host), host_(host), clock_(clock ? *clock : PulseClock::shared()), status_(status) {
    host_->installEventFilter(this);
    follow();
}

StatusDot::~StatusDot() {
    if (subscribed_) clock_.unsubscribe(this);
}

void StatusDot::setStatus(SessionStatus status) {
    if (status == status_) return;
    status_ = status;
    follow();
    host_->update(rect());
}

void StatusDot::setTopLeft(QPoint at) {
    if (at == topLeft_) return;
    host_->update(rect());
    topLeft_ = at;
    host_->update(rect());
}

double StatusDot::currentOpacity() const { return dotOpacity(status_, clock_.now()); }

// Breathes only while it pulses and can be seen: a folded project's dots
// keep no timer awake.
void StatusDot::follow() {
    const bool want = dotPulses(status_) && host_->isVisible();
    if (want == subscribed_) return;
    subscribed_ = want;
    if (want) {
        clock_.subscribe(this);
    } else {
        clock_.unsubscribe(this);
    }
}

bool StatusDot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) follow();
    return QObject::eventFilter(watched, event);
}

void StatusDot::paint(QPainter& painter, double rowOpacity) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity() * rowOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(color(status_)));
    painter.drawEllipse(QRectF(rect()));
    painter.restore();
}

}  // namespace orvane
