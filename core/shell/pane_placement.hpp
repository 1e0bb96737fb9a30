// Where a session goes in its project's panes when it is started, revealed or
// selected, and how a pane is split to make room for it. Decided over the
// tree, the pane area's size and the project's focused pane; the store keeps
// the result.
#pragma once

#include <optional>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"

namespace orvane::PanePlacement {

// A pane is split only when each half keeps at least the least pane length
// of its axis, after the divider.
inline constexpr double halving = 0.5;
inline constexpr double minimumWidth = 400.0;
inline constexpr double minimumHeight = 140.0;

// The focused pane when the tree still has it, else its first leaf.
[[nodiscard]] std::optional<Uuid> focusedLeaf(const PaneNode& tree, const std::optional<Uuid>& focusedEntry);

struct Room {
    PaneNode tree;
    // The pane for the session; none only without a focused pane.
    std::optional<Uuid> leaf;
};

// Tries the focused pane first, then the others by area, largest first (equal
// areas in depth-first order): the first that can be halved side by side, else
// one above the other, is split and the new empty pane is the answer. When
// none can, the focused pane (its session will be replaced).
[[nodiscard]] Room makeRoom(const PaneNode& tree, const std::optional<Uuid>& focused, PaneNode::Size area,
                            const PaneNode::IdSource& newID = {});

struct Request {
    Uuid sessionID;
    // The pane whose new-session button opened the launcher, when it belongs
    // to this project; used only when the tree still has it.
    std::optional<Uuid> pendingLeaf;
    // The project's entry of the focused panes (possibly stale).
    std::optional<Uuid> focusedEntry;
    // May split a pane; else a full tree replaces the focused pane's session.
    bool allowSplit = false;
    PaneNode::Size area;
};

struct Placement {
    PaneNode tree;
    // The project's focused pane afterwards; none: leave it as it is.
    std::optional<Uuid> focus;
};

// A session already shown keeps its pane (which takes the focus). Otherwise
// the pending pane, the first empty pane, room made by a split (allowSplit)
// or the focused pane, in that order; whatever session that pane showed runs
// on unseen.
[[nodiscard]] Placement place(const PaneNode& tree, const Request& request, const PaneNode::IdSource& newID = {});

}  // namespace orvane::PanePlacement
