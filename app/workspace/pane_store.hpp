// The pane's calls filled from the application's store.
#pragma once

#include "app/workspace/pane_view.hpp"

namespace orvane {

class AppStore;

// `openUrl` opens with the desktop's default handler.
[[nodiscard]] PaneStore paneStoreFor(AppStore& store);

}  // namespace orvane
