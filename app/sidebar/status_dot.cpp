#include "app/sidebar/status_dot.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/platform/screen_square.hpp"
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
        QWidget* window = dot->window();
        watchWindow(window);
        anyShown = anyShown || !window->isMinimized();
    }
    if (!subscribers_.empty() && !anyShown) {
        paused_ = true;
        timer_.stop();
        return;
    }
    // Painted now, in this turn of the loop, rather than in one more turn
    // woken for an update request: a frame goes on screen at once, or its
    // face repaints at once, and neither posts anything.
    bool updated = false;
    for (StatusDot* dot : subscribers_) {
        switch (dot->beginFrame()) {
        case StatusDot::Frame::shown:
            break;
        case StatusDot::Frame::face:
            dot->face()->repaint();
            break;
        case StatusDot::Frame::square:
            updated = true;
            break;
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
// needs nothing beneath it painted. Each breath level it shows over what it
// kept is drawn once, and a frame is that image as it is.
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
    void forget() { keepBeneath(QImage()); }
    // Still good for the frame under way, not for the next.
    void markStale() { stale_ = true; }

    // Straight onto the screen, past the backing store, where it can.
    [[nodiscard]] bool showFrame() { return putOnScreen(*this, frame(dot_.level())); }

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
        if (framing_ && !beneath_.isNull()) {
            // Nothing beneath painted this time: what is there is the
            // last frame's, and the frame covers it whole.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), frame(dot_.level()));
            return;
        }
        if (!framing_) keep(p);
        dot_.drawDot(p, QPointF(0, 0), dot_.level());
    }

private:
    // The host and the widgets beneath painted this square in this pass
    // (it is see-through now): their pixels are in the backing store.
    void keep(QPainter& p) {
        stale_ = false;
        keepBeneath(beneathIn(p));
    }

    [[nodiscard]] QImage beneathIn(QPainter& p) const {
        QPaintEngine* engine = p.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (device == nullptr || device->devType() != QInternal::Image) return {};
        const QRect square = p.deviceTransform().mapRect(QRectF(rect())).toAlignedRect();
        // Only a square painted whole this time holds what lies beneath now.
        if (!(QRegion(square) - engine->systemClip()).isEmpty()) return {};
        const QImage& image = *static_cast<QImage*>(device);
        if (!image.rect().contains(square)) return {};
        QImage beneath = image.copy(square).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        beneath.setDevicePixelRatio(devicePixelRatioF());
        return beneath;
    }

    // The frames drawn over the same pixels are still good.
    void keepBeneath(QImage beneath) {
        if (beneath == beneath_ && beneath.devicePixelRatio() == beneath_.devicePixelRatio()) return;
        beneath_ = std::move(beneath);
        frames_ = {};
    }

    // The dot at `level` over what lies beneath.
    const QImage& frame(int level) {
        // A dimmed row dims its dot; a waiting one has another colour.
        if (dot_.rowOpacity_ != framesOpacity_ || dot_.status_ != framesStatus_) {
            frames_ = {};
            framesOpacity_ = dot_.rowOpacity_;
            framesStatus_ = dot_.status_;
        }
        QImage& image = frames_[static_cast<std::size_t>(std::clamp(level, 0, StatusDot::kLevels))];
        if (image.isNull() && !beneath_.isNull()) {
            image = beneath_.copy();
            QPainter p(&image);
            dot_.drawDot(p, QPointF(0, 0), level);
        }
        return image;
    }

    StatusDot& dot_;
    QImage beneath_;
    std::array<QImage, StatusDot::kLevels + 1> frames_;
    double framesOpacity_ = 1;
    SessionStatus framesStatus_ = SessionStatus::ready;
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

StatusDot::Frame StatusDot::beginFrame() {
    // Now and then the square repaints whole, so the face keeps up with
    // a change beneath it that it did not see (a card's look, say).
    if (paintsFrameAlone() && ++framesAlone_ < kFramesAlone) {
        if (face_->showFrame()) return Frame::shown;
        face_->beginFrame();
        return Frame::face;
    }
    framesAlone_ = 0;
    host_->update(rect());
    return Frame::square;
}

QWidget* StatusDot::face() const { return face_; }

void StatusDot::endFrame() {
    if (face_ != nullptr) face_->endFrame();
}

double StatusDot::currentOpacity() const { return dotOpacity(status_, clock_.now()); }

int StatusDot::level() const { return static_cast<int>(std::lround(currentOpacity() * kLevels)); }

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
        // A new parent hides the host first, so this holds while subscribed.
        window_ = host_->window();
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
    drawDot(painter, topLeft_, level());
}

void StatusDot::drawDot(QPainter& painter, QPointF topLeft, int level) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(static_cast<double>(level) / kLevels * rowOpacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(color(status_)));
    painter.drawEllipse(QRectF(topLeft, QSizeF(diameter, diameter)));
    painter.restore();
}

}  // namespace orvane
