// What the notification settings show for the master switch and the
// notification status. Linux has no notification permission: a desktop
// whose session bus has a notification server (or can start one) counts as
// authorized, a session bus without one as denied, and without a session bus
// the status is unknown, which shows like authorized. The other statuses
// stay so the same rules hold wherever a permission exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class NotificationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

namespace NotificationSettings {

[[nodiscard]] std::optional<NotificationStatus> linuxStatus(bool sessionBusConnected, bool serverAvailable);

// Kinds' switches and the test button work unless the status is denied.
[[nodiscard]] constexpr bool notDenied(std::optional<NotificationStatus> status) {
    return status != NotificationStatus::denied;
}

enum class Hint { none, allow, openSettings };

struct Section {
    // The hint, the kinds' list and the test row; hidden while the master is
    // off, their switches keeping their values.
    bool showDetails = false;
    Hint hint = Hint::none;
    // The kinds' list and the test button, dimmed and inert while false.
    bool enabled = true;

    bool operator==(const Section&) const = default;
};

[[nodiscard]] Section section(bool masterOn, std::optional<NotificationStatus> status);

// The desktop's own notification settings as an argument vector, for the
// running desktop when its program is there, else the first one installed;
// empty when none is known. `currentDesktop` is $XDG_CURRENT_DESKTOP
// ("ubuntu:GNOME"), `installed` the programs found on PATH.
[[nodiscard]] std::vector<std::string> desktopSettingsCommand(std::string_view currentDesktop,
                                                              const std::vector<std::string>& installed);
// The programs desktopSettingsCommand looks for.
[[nodiscard]] std::vector<std::string> desktopSettingsPrograms();

}  // namespace NotificationSettings
}  // namespace orvane
