/*
 * Maps a session drop to an action. Both targets refuse a missing session or another project's,
 * and differ in what an accepted one does.
 */
#include "core/sidebar/session_drop.hpp"

namespace orvane {

SessionDropAction groupDropAction(const std::optional<DroppedSession>& dragged, const Uuid& groupProjectID) {
    if (!dragged || dragged->projectID != groupProjectID) return SessionDropAction::nothing;
    return SessionDropAction::reveal;
}

SessionDropAction rowDropAction(const std::optional<DroppedSession>& dragged, const Uuid& rowProjectID) {
    if (!dragged || dragged->projectID != rowProjectID) return SessionDropAction::nothing;
    return dragged->onScreen ? SessionDropAction::moveToPane : SessionDropAction::showInPane;
}

}  // namespace orvane
