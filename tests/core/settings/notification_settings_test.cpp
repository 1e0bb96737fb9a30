/*
 * Tests three rules of the notification settings: the status Linux derives from two flags, the
 * section shown for the master switch and a status, and the command that opens the desktop's own
 * settings. An absent status is a valid input to the section and brings no hint. An empty command
 * means there is no program to open.
 */
#include "core/settings/notification_settings.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using NotificationSettings::Hint;
using NotificationSettings::Section;

// The first flag decides whether there is a status at all; the second matters only once the first
// is true.
TEST(NotificationSettings, LinuxStatus) {
    EXPECT_EQ(NotificationSettings::linuxStatus(false, false), std::nullopt);
    EXPECT_EQ(NotificationSettings::linuxStatus(false, true), std::nullopt);
    EXPECT_EQ(NotificationSettings::linuxStatus(true, false), NotificationStatus::denied);
    EXPECT_EQ(NotificationSettings::linuxStatus(true, true), NotificationStatus::authorized);
}

// The first field follows the master switch. The last is false for denied alone, whether the
// master is on or off, so it can't be derived from the switch.
TEST(NotificationSettings, SectionByMasterAndStatus) {
    struct Case {
        bool master;
        std::optional<NotificationStatus> status;
        Section expected;
    };
    const Case cases[]{
        {true, std::nullopt, {true, Hint::none, true}},
        {true, NotificationStatus::notDetermined, {true, Hint::allow, true}},
        {true, NotificationStatus::denied, {true, Hint::openSettings, false}},
        {true, NotificationStatus::authorized, {true, Hint::none, true}},
        {true, NotificationStatus::provisional, {true, Hint::none, true}},
        {true, NotificationStatus::ephemeral, {true, Hint::none, true}},
        // The hint belongs to what the master hides.
        {false, NotificationStatus::notDetermined, {false, Hint::none, true}},
        {false, NotificationStatus::denied, {false, Hint::none, false}},
        {false, std::nullopt, {false, Hint::none, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationSettings::section(c.master, c.status), c.expected)
            << c.master << " " << (c.status ? static_cast<int>(*c.status) : -1);
    }
}

// The desktop name is a preference, not a requirement: KDE without systemsettings gets the GNOME
// command, and XFCE gets the KDE one. With nothing installed there is no command, even on a GNOME
// desktop.
TEST(NotificationSettings, DesktopSettingsCommand) {
    using V = std::vector<std::string>;
    const V gnome{"gnome-control-center", "notifications"};
    const V kde{"systemsettings", "kcm_notifications"};
    struct Case {
        const char* desktop;
        V installed;
        V expected;
    };
    const Case cases[]{
        {"ubuntu:GNOME", {"gnome-control-center", "systemsettings"}, gnome},
        {"KDE", {"gnome-control-center", "systemsettings"}, kde},
        {"KDE", {"gnome-control-center"}, gnome},
        {"XFCE", {"systemsettings"}, kde},
        {"", {}, {}},
        {"GNOME-Flashback:GNOME", {}, {}},
        {"GNOMEX", {"systemsettings"}, kde},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationSettings::desktopSettingsCommand(c.desktop, c.installed), c.expected) << c.desktop;
    }
    EXPECT_EQ(NotificationSettings::desktopSettingsPrograms(), (V{"gnome-control-center", "systemsettings"}));
}

}  // namespace
}  // namespace orvane
