// What a session dropped in the sidebar does. The drag carries the session
// id as text (sessionFromDragText reads it); the views look the session up
// and hand the facts here.
#pragma once

#include <optional>

#include "core/foundation/uuid.hpp"

namespace orvane {

// Only our own drags count: one started in this process (a source is
// known) with our private type beside the text.
[[nodiscard]] constexpr bool isOwnSessionDrag(bool hasSource, bool hasPrivateType, bool hasText) {
    return hasSource && hasPrivateType && hasText;
}

// The dragged session as the store knows it.
struct DroppedSession {
    Uuid projectID;
    // A leaf of its project's layout is bound to it.
    bool onScreen = false;
};

enum class SessionDropAction {
    nothing,
    // Bring it on screen and select it (the on-screen group).
    reveal,
    // Into the row's pane (a background session).
    showInPane,
    // Exchange panes with the row's session (an on-screen one).
    moveToPane,
};

// On a project's on-screen group: a session of that project is revealed;
// another project's, or an id no session has, changes nothing.
[[nodiscard]] SessionDropAction groupDropAction(const std::optional<DroppedSession>& dragged, const Uuid& groupProjectID);

// Whether a row takes a drop at all: only one that shows its session in a
// pane of an existing project; background rows refuse.
[[nodiscard]] constexpr bool rowAcceptsDrop(bool rowHasPane, bool rowHasProject) { return rowHasPane && rowHasProject; }

// On a row that takes drops (rowAcceptsDrop): only a session of the row's
// project moves.
[[nodiscard]] SessionDropAction rowDropAction(const std::optional<DroppedSession>& dragged, const Uuid& rowProjectID);

}  // namespace orvane
