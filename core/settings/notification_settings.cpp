/*
 * Two stateless groups of rules: one turns the bus and server findings into a status, and a status
 * with the master switch into what is shown; the other picks a command from a small table of
 * desktops. The table also yields the program names to search for, so a search and the choice made
 * from its results cover the same programs.
 */
#include "core/settings/notification_settings.hpp"

#include <algorithm>
#include <array>

namespace orvane::NotificationSettings {
namespace {

struct DesktopSettings {
    std::string_view desktop;  // an entry of XDG_CURRENT_DESKTOP
    std::string_view program;
    std::string_view argument;
};

// The order counts: when no running desktop matches, the first installed program wins, so GNOME's
// comes before KDE's.
constexpr std::array<DesktopSettings, 2> kDesktops{{
    {"GNOME", "gnome-control-center", "notifications"},
    {"KDE", "systemsettings", "kcm_notifications"},
}};

// Compares whole entries, case-sensitively: "ubuntu:GNOME" fails on "ubuntu", drops 7 characters,
// then matches "GNOME"; an entry "GNOME-Classic" would not match.
bool listed(std::string_view desktops, std::string_view name) {
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        if (desktops.substr(0, colon) == name) return true;
        if (colon == std::string_view::npos) break;
        desktops.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::optional<NotificationStatus> linuxStatus(bool sessionBusConnected, bool serverAvailable) {
    if (!sessionBusConnected) return std::nullopt;
    return serverAvailable ? NotificationStatus::authorized : NotificationStatus::denied;
}

Section section(bool masterOn, std::optional<NotificationStatus> status) {
    Section s;
    s.showDetails = masterOn;
    // Independent of the master switch; an unknown status is not equal to denied, so it stays
    // enabled.
    s.enabled = notDenied(status);
    if (masterOn && status == NotificationStatus::notDetermined) s.hint = Hint::allow;
    if (masterOn && status == NotificationStatus::denied) s.hint = Hint::openSettings;
    return s;
}

std::vector<std::string> desktopSettingsCommand(std::string_view currentDesktop,
                                                const std::vector<std::string>& installed) {
    const auto has = [&](std::string_view program) {
        return std::find(installed.begin(), installed.end(), program) != installed.end();
    };
    for (const auto& d : kDesktops) {
        if (listed(currentDesktop, d.desktop) && has(d.program)) return {std::string(d.program), std::string(d.argument)};
    }
    // Reached only once the whole table failed to match the running desktop, so a fallback never
    // displaces that desktop's own program.
    for (const auto& d : kDesktops) {
        if (has(d.program)) return {std::string(d.program), std::string(d.argument)};
    }
    return {};
}

std::vector<std::string> desktopSettingsPrograms() {
    std::vector<std::string> programs;
    for (const auto& d : kDesktops) programs.emplace_back(d.program);
    return programs;
}

}  // namespace orvane::NotificationSettings
