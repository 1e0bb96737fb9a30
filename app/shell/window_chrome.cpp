/*
 * Puts the application on the Fusion style with a dark palette, and makes a window cover its
 * screen's available area. fillVisibleFrame makes one attempt at once; fillAttempt then schedules
 * a check that may start the next attempt, until a check finds nothing to do or the retries run
 * out. Screens, delays and the platform's limits are reached through FrameFillEnvironment, so the
 * same logic runs with substitutes for them.
 */
#include "app/shell/window_chrome.hpp"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"
#include "core/model/window_frame.hpp"

namespace orvane {

// Active and Inactive get the same colours, so nothing shifts when the window loses focus.
// Disabled gets the same three surfaces but dimmed text in four roles.
QPalette darkPalette() {
    const QColor window = qColor(Theme::windowBackground);
    const QColor panel = qColor(Theme::panelBackground).toRgb();
    const QColor text = qColor(Theme::textPrimary);
    const QColor secondary = qColor(Theme::textSecondary);
    const QColor base = QColor::fromRgbF(0.07f, 0.072f, 0.082f);
    const QColor button = QColor::fromRgbF(0.11f, 0.113f, 0.125f);
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor::fromRgbF(0.055f, 0.057f, 0.066f));
        // Building the colour from three channels makes it opaque, whatever alpha the panel colour
        // has.
        p.setColor(group, QPalette::ToolTipBase, QColor(panel.red(), panel.green(), panel.blue()));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, secondary);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, qColor(Theme::red));
        p.setColor(group, QPalette::Light, QColor::fromRgbF(0.2f, 0.205f, 0.22f));
        p.setColor(group, QPalette::Midlight, QColor::fromRgbF(0.15f, 0.155f, 0.17f));
        p.setColor(group, QPalette::Mid, QColor::fromRgbF(0.09f, 0.092f, 0.1f));
        p.setColor(group, QPalette::Dark, QColor::fromRgbF(0.03f, 0.031f, 0.036f));
        p.setColor(group, QPalette::Shadow, Qt::black);
        // darker(160) divides the HSV value by 1.6, so a value of 240 becomes 150; the light text
        // stays readable on it.
        p.setColor(group, QPalette::Highlight, qColor(Theme::blue).darker(160));
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Link, qColor(Theme::blue));
        p.setColor(group, QPalette::LinkVisited, qColor(Theme::blue).darker(120));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, secondary.darker(140));
    }
    return p;
}

void applyDarkAppearance(QApplication& app) {
    // create returns null when the style is not available; the current style then stays and still
    // gets the palette. setStyle takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    app.setPalette(darkPalette());
}

FrameFillEnvironment FrameFillEnvironment::system() {
    FrameFillEnvironment env;
    env.availableGeometry = [](const QWidget& window) -> std::optional<QRect> {
        const QScreen* screen = window.screen();
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return std::nullopt;
        return screen->availableGeometry();
    };
    // The timer has no receiver object, so it fires even when the window is gone. The step itself
    // has to check for that.
    env.schedule = [](std::chrono::milliseconds delay, std::function<void()> step) {
        QTimer::singleShot(delay, std::move(step));
    };
    // A prefix test, as the platform name may also be a variant such as "wayland-egl".
    env.sizeOnly = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return env;
}

// Measures the frame, decorations included, in the same terms as the area. Without a screen the
// other overload gets an empty optional and decides what that means.
bool needsVisibleFrameFill(const QWidget& window, const FrameFillEnvironment& environment) {
    std::optional<FrameSize> available;
    if (environment.availableGeometry) {
        if (auto area = environment.availableGeometry(window)) available = FrameSize{double(area->width()), double(area->height())};
    }
    const QRect frame = window.frameGeometry();
    return needsVisibleFrameFill(FrameSize{double(frame.width()), double(frame.height())}, available);
}

namespace {

// One attempt; `refit` also resizes a window that the last attempt filled
// before its decorations were known, whose frame now spills over the area.
void fillAttempt(QWidget& window, int retries, const FrameFillEnvironment& environment, bool refit) {
    std::optional<QRect> area;
    if (environment.availableGeometry) area = environment.availableGeometry(window);
    bool filled = false;
    if (area && (refit || needsVisibleFrameFill(window, environment))) {
        // The decorations count against the area once they are known.
        const QSize decorations = window.frameGeometry().size() - window.geometry().size();
        // resize takes the size without decorations. With an area of 1920 × 1040 and a title bar
        // of 37, the window becomes 1920 × 1003 and its frame 1920 × 1040. While the decorations
        // are still unknown the difference is zero, and the frame later grows to 1077; the refit
        // corrects that. The lower bound keeps the size valid if the decorations exceed the area.
        window.resize((area->size() - decorations).expandedTo(QSize(1, 1)));
        // move places the frame's corner, not the content's, so no decoration offset is needed.
        if (!environment.sizeOnly) window.move(area->topLeft());
        filled = true;
    }
    // `retries` is the number of checks still allowed. With 3 they come at most at about 150, 300
    // and 450 ms, and with 0 there is only the first attempt. A check is scheduled even if this
    // attempt changed nothing.
    if (retries < 1 || !environment.schedule) return;
    QPointer<QWidget> weak(&window);
    // The environment is captured by value: the caller's may be the default argument, a temporary
    // that is gone when the step runs.
    environment.schedule(kFrameFillRetryDelay, [weak, retries, environment, filled] {
        if (!weak) return;
        bool spills = false;
        // The exact comparison is made only after an attempt that resized the window; a window
        // that was left alone is judged by the need test only. Any difference counts, smaller as
        // well as larger.
        if (filled && environment.availableGeometry) {
            const auto now = environment.availableGeometry(*weak);
            spills = now && weak->frameGeometry().size() != now->size();
        }
        // `spills` is passed on as `refit`, because a frame larger than the area would not meet
        // the need test. When neither condition holds the chain ends here.
        if (spills || needsVisibleFrameFill(*weak, environment)) fillAttempt(*weak, retries - 1, environment, spills);
    });
}

}  // namespace

// The first attempt does not refit, so a window that is already big enough keeps its size and
// place.
void fillVisibleFrame(QWidget& window, int retries, const FrameFillEnvironment& environment) {
    fillAttempt(window, retries, environment, false);
}

}  // namespace orvane
