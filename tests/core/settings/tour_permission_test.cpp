/*
 * Checks which control the tour's permission page shows. The decision asks first whether a status
 * has been read at all, then which one, and for a denied one whether settings can be opened. On
 * Linux the status comes from two flags and feeds the same decision.
 */
#include "core/settings/tour_permission.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Control = TourPermission::Control;
using Status = NotificationStatus;

// Until the read is done even an authorized status shows the spinner. Denied sets the second field
// in both cases, but the button needs known settings. A value outside the enum is treated like
// notDetermined.
TEST(TourPermission, ControlByStatus) {
    const struct {
        bool read;
        std::optional<Status> status;
        bool settingsKnown;
        TourPermission expected;
    } cases[] = {
        {false, std::nullopt, true, {Control::spinner, false}},
        {false, Status::authorized, true, {Control::spinner, false}},
        {true, std::nullopt, true, {Control::unavailable, false}},
        {true, Status::authorized, true, {Control::granted, false}},
        {true, Status::provisional, false, {Control::granted, false}},
        {true, Status::ephemeral, true, {Control::granted, false}},
        {true, Status::denied, true, {Control::openSettings, true}},
        {true, Status::denied, false, {Control::none, true}},
        {true, Status::notDetermined, true, {Control::allow, false}},
        {true, static_cast<Status>(9), true, {Control::allow, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TourPermission::of(c.read, c.status, c.settingsKnown), c.expected)
            << c.read << " " << (c.status ? static_cast<int>(*c.status) : -1) << " " << c.settingsKnown;
    }
}

// Unlike NotificationSettings::linuxStatus, true and false give no status here instead of denied,
// and the control becomes unavailable.
TEST(TourPermission, LinuxHasNoPermissionOnlyAServer) {
    EXPECT_EQ(TourPermission::linuxStatus(true, true), Status::authorized);
    EXPECT_EQ(TourPermission::linuxStatus(true, false), std::nullopt);
    EXPECT_EQ(TourPermission::linuxStatus(false, true), std::nullopt);
    EXPECT_EQ(TourPermission::of(true, TourPermission::linuxStatus(true, false), true).control, Control::unavailable);
}

}  // namespace
}  // namespace orvane
