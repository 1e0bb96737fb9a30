#include "app/sidebar/status_dot.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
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
    // Painted now, in this turn of the loop, rather than in one more turn
    // woken for an update request: a face repaints at once and posts none.
    bool updated = false;
    for (StatusDot* dot : subscribers_) {
        if (QWidget* face = dot->beginFrame()) {
            face->repaint();
        } else {
            updated = true;
        }
    }
    if (updated) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    for (StatusDot* dot : subscribers_) dot->endFrame();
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

// The breathing dot's own square. See-through while its host paints beneath
// it, when it keeps those pixels; opaque for a clock frame alone, which then
// needs nothing beneath it painted.
class DotFace : public QWidget {
public:
    DotFace(StatusDot& dot, QWidget* host) : QWidget(host), dot_(dot) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        resize(StatusDot::diameter, StatusDot::diameter);
        hide();
    }
    // What lies beneath was kept at the last paint that showed it whole,
    // and nothing since may have changed it.
    [[nodiscard]] bool keepsBackground() const { return !beneath_.isNull() && !stale_; }
    [[nodiscard]] bool framing() const { return framing_; }
    void forget() { beneath_ = QImage(); }
    // Still good for the frame under way, not for the next.
    void markStale() { stale_ = true; }

    // Opaque for a frame painted alone, until endFrame.
    void beginFrame() {
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        framing_ = true;
    }
    void endFrame() {
        if (!framing_) return;
        framing_ = false;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (framing_) {
            // Nothing beneath painted this time: what is there is the
            // last frame's.
            if (!beneath_.isNull()) p.drawImage(QRect(QPoint(0, 0), size()), beneath_);
        } else {
            keep(p);
        }
        dot_.drawDot(p, QPointF(0, 0));
    }

private:
    // The host and the widgets beneath painted this square in this pass
    // (it is see-through now): their pixels are in the backing store.
    void keep(QPainter& p) {
        beneath_ = QImage();
        stale_ = false;
        QPaintEngine* engine = p.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (device == nullptr || device->devType() != QInternal::Image) return;
        const QRect square = p.deviceTransform().mapRect(QRectF(rect())).toAlignedRect();
        // Only a square painted whole this time holds what lies beneath now.
        if (!(QRegion(square) - engine->systemClip()).isEmpty()) return;
        const QImage& image = *static_cast<QImage*>(device);
        if (!image.rect().contains(square)) return;
        beneath_ = image.copy(square);
    }

    StatusDot& dot_;
    QImage beneath_;
    bool stale_ = false;
    bool framing_ = false;
};

StatusDot::StatusDot(SessionStatus status, QWidget* host, PulseClock* clock)
    : QObject(host), host_(host), clock_(clock ? *clock : PulseClock::shared()), status_(status) {
    host_->installEventFilter(this);
    follow();
}

StatusDot::~StatusDot() {
    if (subscribed_) clock_.unsubscribe(this);
    // The face draws from this dot; gone with its host, or here with it.
    delete face_;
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
    if (face_ != nullptr) {
        face_->forget();
        face_->move(at);
    }
    host_->update(rect());
}

bool StatusDot::paintsFrameAlone() const { return face_ != nullptr && face_->isVisible() && face_->keepsBackground(); }

QWidget* StatusDot::beginFrame() {
    // Now and then the square repaints whole, so the face keeps up with
    // a change beneath it that it did not see (a card's look, say).
    if (paintsFrameAlone() && ++framesAlone_ < kFramesAlone) {
        face_->beginFrame();
        return face_;
    }
    framesAlone_ = 0;
    host_->update(rect());
    return nullptr;
}

void StatusDot::endFrame() {
    if (face_ != nullptr) face_->endFrame();
}

double StatusDot::currentOpacity() const { return dotOpacity(status_, clock_.now()); }

// Breathes only while it pulses and can be seen: a folded project's dots
// keep no timer awake.
void StatusDot::follow() {
    const bool want = dotPulses(status_) && host_->isVisible();
    if (want == subscribed_) return;
    subscribed_ = want;
    if (want) {
        if (face_ == nullptr) {
            face_ = new DotFace(*this, host_);
            face_->move(topLeft_);
        }
        face_->forget();
        face_->show();
        clock_.subscribe(this);
    } else {
        clock_.unsubscribe(this);
        // Still, or hidden with its host: the host paints the dot again.
        if (face_ != nullptr) {
            face_->hide();
            face_->forget();
        }
    }
}

bool StatusDot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) follow();
    // The host changed while the face stood opaque over its square: what the
    // face kept may be old, so the next frame repaints the square whole.
    if (watched == host_ && event->type() == QEvent::Paint && face_ != nullptr && face_->framing()) face_->markStale();
    return QObject::eventFilter(watched, event);
}

void StatusDot::paint(QPainter& painter, double rowOpacity) {
    // A repaint of the host over the square repaints the face after it.
    rowOpacity_ = rowOpacity;
    if (face_ != nullptr && face_->isVisible()) return;
    drawDot(painter, topLeft_);
}

void StatusDot::drawDot(QPainter& painter, QPointF topLeft) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity() * rowOpacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(color(status_)));
    painter.drawEllipse(QRectF(topLeft, QSizeF(diameter, diameter)));
    painter.restore();
}

}  // namespace orvane
