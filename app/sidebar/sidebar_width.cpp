/*
 * Reads and writes one number in the settings, and leaves the clamping and the choice whether a
 * new width is worth storing to SidebarWidth.
 */
#include "app/sidebar/sidebar_width.hpp"

#include "app/platform/settings_store.hpp"
#include "core/sidebar/sidebar_width.hpp"

namespace orvane {

namespace {
const QString kKey = QStringLiteral("sidebarWidth");
}

double storedSidebarWidth(const SettingsStore& settings) { return SidebarWidth::read(settings.doubleValue(kKey)); }

void storeSidebarWidth(SettingsStore& settings, double width) {
    if (auto next = SidebarWidth::toStore(settings.doubleValue(kKey), width)) settings.setValue(kKey, *next);
}

}  // namespace orvane
