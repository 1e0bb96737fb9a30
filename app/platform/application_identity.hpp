// The application's identity as the build names it: one id for its bus
// name, desktop file, icon and Wayland app id, its version, and the
// addresses of its own web services as the build sets them (empty when unset).
#pragma once

namespace orvane {

[[nodiscard]] const char* applicationID();
[[nodiscard]] const char* applicationVersion();
// The product web site's base address; the "telemetry.endpoint" setting
// stands in front of it.
[[nodiscard]] const char* defaultProductSite();
// The update feed's address; the "updates.feed" setting stands in front of it.
[[nodiscard]] const char* defaultUpdateFeed();

}  // namespace orvane
