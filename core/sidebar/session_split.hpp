// Where a project's sessions stand in the sidebar: on screen (bound to a
// leaf of the project's pane tree, in the tree's depth-first order) or in
// the background (all the others, in the store's order).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"

namespace orvane {

struct SessionSplit {
    std::vector<Uuid> onScreen;
    std::vector<Uuid> background;
    // The leaves of the layout, empty ones included.
    std::size_t paneCount = 0;

    bool operator==(const SessionSplit&) const = default;
};

// `sessions` are the project's, in the store's order. A leaf bound to an id
// that is not among them adds nothing; an id bound twice is listed once.
[[nodiscard]] SessionSplit splitSessions(std::span<const Uuid> sessions, const PaneNode& layout);

}  // namespace orvane
