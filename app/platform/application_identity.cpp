#include "app/platform/application_identity.hpp"

namespace orvane {

// Only this file is compiled with the build's values, so a new version
// rebuilds one file.
const char* applicationID() { return ORVANE_APP_ID; }
const char* applicationVersion() { return ORVANE_VERSION; }
const char* defaultProductSite() { return ORVANE_PRODUCT_SITE; }
const char* defaultUpdateFeed() { return ORVANE_UPDATE_FEED; }

}  // namespace orvane
