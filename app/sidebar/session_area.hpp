// Under an expanded project header: the on-screen group, the background
// sessions, or "No sessions".
#pragma once

#include <QWidget>

#include "core/foundation/uuid.hpp"

namespace orvane {

class AppStore;

// Follows the store by itself; the project section only places it.
[[nodiscard]] QWidget* makeSessionArea(AppStore& store, const Uuid& projectID, QWidget* parent);

}  // namespace orvane
