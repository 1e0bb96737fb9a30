// The application's identity as the build names it: one id for its bus
// name, desktop file, icon and Wayland app id, and its version.
#pragma once

namespace orvane {

[[nodiscard]] const char* applicationID();
[[nodiscard]] const char* applicationVersion();

}  // namespace orvane
