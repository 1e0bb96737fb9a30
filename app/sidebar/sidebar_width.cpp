#include "app/sidebar/sidebar_width.hpp"

#include "app/platform/settings_store.hpp"

namespace orvane {

double storedSidebarWidth(const SettingsStore&) { return 245; }
void storeSidebarWidth(SettingsStore&, double) {}

}  // namespace orvane
