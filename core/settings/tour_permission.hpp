// What the tour's notification page shows for the status it read: a spinner
// until the first read has answered, the "Enabled" badge, the button that
// asks, or the one that opens the desktop's notification settings with the
// hint under the card. A desktop without a notification service has nothing
// to allow or to open: the page says notifications are unavailable.
#pragma once

#include <optional>

#include "core/settings/notification_settings.hpp"

namespace orvane {

struct TourPermission {
    enum class Control { spinner, granted, openSettings, allow, unavailable, none };

    Control control = Control::spinner;
    // The amber line under the card that tells where to turn them on.
    bool deniedHint = false;

    bool operator==(const TourPermission&) const = default;

    // `read` is false until a read of the status answered; `status` is what
    // it found, nothing when no notification service can be reached.
    // `settingsKnown` says whether the desktop's notification settings can
    // be opened; without them a denied status shows the hint only.
    // What the tour reads on Linux, where nothing asks for a permission:
    // authorized while a notification server runs or can be started, else
    // nothing (no server, or no session bus to find one on).
    [[nodiscard]] static std::optional<NotificationStatus> linuxStatus(bool sessionBusConnected, bool serverAvailable);
    [[nodiscard]] static TourPermission of(bool read, std::optional<NotificationStatus> status, bool settingsKnown);
};

}  // namespace orvane
