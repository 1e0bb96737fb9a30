#include "app/platform/application_identity.hpp"

namespace orvane {

// Only this file is compiled with the build's values, so a new version
// rebuilds one file.
const char* applicationID() { return ORVANE_APP_ID; }
const char* applicationVersion() { return ORVANE_VERSION; }

}  // namespace orvane
