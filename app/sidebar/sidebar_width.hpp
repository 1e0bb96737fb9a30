// The sidebar's stored width ("sidebarWidth" in the settings).
#pragma once

namespace orvane {

class SettingsStore;

// 245 for none, 0, negative or NaN; else clamped to 245…520.
[[nodiscard]] double storedSidebarWidth(const SettingsStore& settings);
// Clamped to 245…520, written only 1 point or more away from the stored one.
void storeSidebarWidth(SettingsStore& settings, double width);

}  // namespace orvane
