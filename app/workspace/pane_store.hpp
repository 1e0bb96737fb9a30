// The pane's calls filled from the application's store.
#pragma once

#include "app/workspace/pane_view.hpp"

namespace orvane {

class AppStore;

// `openUrl` opens with the desktop's default handler.
[[nodiscard]] PaneStore paneStoreFor(AppStore& store);

// The window's panes: a PaneView per leaf, refreshed after every change of
// the store (focus, search, the number of leaves).
[[nodiscard]] PaneLeafFactory paneLeafFactory(AppStore& store);

}  // namespace orvane
