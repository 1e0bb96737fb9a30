/*
 * Turns what was read about notifications into what the page shows, testing first for a missing
 * read, then for a missing status, then the status itself.
 */
#include "core/settings/tour_permission.hpp"

namespace orvane {

std::optional<NotificationStatus> TourPermission::linuxStatus(bool sessionBusConnected, bool serverAvailable) {
    if (!sessionBusConnected || !serverAvailable) return std::nullopt;
    return NotificationStatus::authorized;
}

TourPermission TourPermission::of(bool read, std::optional<NotificationStatus> status, bool settingsKnown) {
    // This test comes before the one on the status, as an empty status with no answer yet would
    // otherwise show "unavailable" instead of the spinner.
    if (!read) return {Control::spinner, false};
    if (!status) return {Control::unavailable, false};
    switch (*status) {
        case NotificationStatus::authorized:
        case NotificationStatus::provisional:
        case NotificationStatus::ephemeral: return {Control::granted, false};
        case NotificationStatus::denied: return {settingsKnown ? Control::openSettings : Control::none, true};
        case NotificationStatus::notDetermined: break;
    }
    return {Control::allow, false};
}

}  // namespace orvane
