// The small coloured dot at the start of every session row. Working and
// waiting dots breathe; they all follow one shared clock, so a sidebar full
// of busy agents costs one timer, and the timer runs only while some dot on
// screen breathes. Its frames follow the breath's speed (few where the
// breath is slow), since an idle window full of breathing shells should
// cost next to nothing. A still dot paints into its host (the row). A
// breathing one shows a small face of its own over its square: each time the
// rows beneath repaint there, the face keeps their pixels, and a clock frame
// then shows the face alone, opaque over what it kept, so the see-through
// widgets beneath it do not repaint many times a second. On X11 that frame
// goes straight to the screen, past the widgets' repaint and the backing
// store's wait for the X server.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/model/session_status.hpp"

class QPainter;

namespace orvane {

class StatusDot;
class DotFace;

class PulseClock : public QObject {
    Q_OBJECT
public:
    // Seconds on a steady clock; the process's elapsed time when empty.
    using TimeSource = std::function<double()>;

    explicit PulseClock(TimeSource now = {}, QObject* parent = nullptr);

    // The one clock of the sidebar's dots (it lives as long as the application).
    [[nodiscard]] static PulseClock& shared();

    [[nodiscard]] double now() const;
    // A breathing dot on screen repaints on every frame while subscribed.
    void subscribe(StatusDot* dot);
    void unsubscribe(StatusDot* dot);
    [[nodiscard]] bool isRunning() const { return timer_.isActive(); }
    [[nodiscard]] std::size_t subscriberCount() const { return subscribers_.size(); }
    // One frame: every subscriber repaints, and the next frame is set;
    // none while every subscriber's window is minimised, until one is back.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleNext();
    void watchWindow(QWidget* window);

    TimeSource now_;
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::vector<StatusDot*> subscribers_;
    std::vector<QWidget*> windows_;
    bool paused_ = false;
};

class StatusDot : public QObject {
    Q_OBJECT
public:
    static constexpr int diameter = 8;

    // Follows `host`'s showing and hiding; `host` outlives it (it is the
    // dot's parent).
    StatusDot(SessionStatus status, QWidget* host, PulseClock* clock = nullptr);
    ~StatusDot() override;

    void setStatus(SessionStatus status);
    [[nodiscard]] SessionStatus status() const { return status_; }
    // Its status's breath now (1 for a dot that does not breathe).
    [[nodiscard]] double currentOpacity() const;
    [[nodiscard]] bool isSubscribed() const { return subscribed_; }

    // Where it stands in the host.
    void setTopLeft(QPoint at);
    [[nodiscard]] QRect rect() const { return {topLeft_, QSize(diameter, diameter)}; }
    // `rowOpacity` multiplies the breath: a dimmed row dims its dot. Called
    // from the host's paint; while the face shows, the face draws the dot.
    void paint(QPainter& painter, double rowOpacity = 1);
    // The clock's frame, then endFrame: put on screen at once, or its face
    // set for the clock to repaint alone, or the host's square updated.
    enum class Frame { shown, face, square };
    Frame beginFrame();
    void endFrame();
    [[nodiscard]] QWidget* face() const;
    [[nodiscard]] QWidget* host() const { return host_; }
    // The host's window while it breathes.
    [[nodiscard]] QWidget* window() const { return window_; }
    // The frame paints the face alone (it kept what lies beneath); else the
    // host's square repaints with all beneath it.
    [[nodiscard]] bool paintsFrameAlone() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DotFace;
    void follow();
    // Drawn at `level` of kLevels of full opacity: a breath has that many
    // looks, each drawn once over what lies beneath.
    static constexpr int kLevels = 64;
    [[nodiscard]] int level() const;
    void drawDot(QPainter& painter, QPointF topLeft, int level) const;

    QWidget* host_;
    // A breath's frames (1.8 s) in all.
    static constexpr int kFramesAlone = 26;
    // Shown while the dot breathes and is on screen.
    DotFace* face_ = nullptr;
    QWidget* window_ = nullptr;
    int framesAlone_ = 0;
    double rowOpacity_ = 1;
    PulseClock& clock_;
    SessionStatus status_;
    QPoint topLeft_;
    bool subscribed_ = false;
};

}  // namespace orvane
