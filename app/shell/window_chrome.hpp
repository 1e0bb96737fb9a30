// The window's look on Linux: the window manager's own decorations (its
// title bar, its double click), a dark palette for the whole application
// whatever the desktop theme, an opaque dark background, and a first show
// that covers the screen's available area.
#pragma once

#include <QPalette>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>

class QApplication;
class QWidget;

namespace orvane {

// Every role dark, text light, the accent for highlights; the window role is
// the opaque window background.
[[nodiscard]] QPalette darkPalette();
// The Fusion style (which follows the palette everywhere) with darkPalette().
void applyDarkAppearance(QApplication& app);

// What the fill reads and how it waits; tests hand in their own.
struct FrameFillEnvironment {
    // The area a window may cover: its screen's available geometry, else the
    // primary screen's; nothing without a screen.
    std::function<std::optional<QRect>(const QWidget&)> availableGeometry;
    // Runs `step` after `delay` on the main thread.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> step)> schedule;
    // Wayland clients cannot place themselves: only the size is set.
    bool sizeOnly = false;

    // The screens, QTimer and the platform's name.
    static FrameFillEnvironment system();
};

inline constexpr std::chrono::milliseconds kFrameFillRetryDelay{150};

// Its frame is below 0.9 of the available area in either direction.
[[nodiscard]] bool needsVisibleFrameFill(const QWidget& window, const FrameFillEnvironment& environment);
// Covers the available area when the window needs it, then re-checks up to
// `retries` times 0.15 s apart (a window manager may still be shrinking it),
// holding the window weakly; it stops at the first check that finds it big
// enough. A window filled before its decorations were known is fitted again
// once they are, so its frame covers the area and no more. It never
// maximises or goes full screen.
void fillVisibleFrame(QWidget& window, int retries,
                      const FrameFillEnvironment& environment = FrameFillEnvironment::system());

}  // namespace orvane
