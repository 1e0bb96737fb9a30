// The token a desktop lends a program to bring its window forward
// (Wayland's xdg-activation; X11's startup id), from a notification's click
// or a launcher's start.
#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// Puts `token` where the platform looks for one while a window is raised,
// and takes it away afterwards: it is for this window only, and sessions
// started later must not inherit it. An empty token lends nothing.
class LentActivationToken {
public:
    explicit LentActivationToken(const QString& token);
    ~LentActivationToken();
    LentActivationToken(const LentActivationToken&) = delete;
    LentActivationToken& operator=(const LentActivationToken&) = delete;

private:
    bool active_;
};

// The token in org.freedesktop.Application's platform data
// ("activation-token", else X11's "desktop-startup-id"); empty without one.
[[nodiscard]] QString activationToken(const QVariantMap& platformData);
// Platform data that hands this process's own token on (the one its
// launcher gave it in XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID).
[[nodiscard]] QVariantMap platformDataWithOwnToken();

}  // namespace orvane
