/*
 * Splits a project's sessions in two passes, the layout's ids first and then the store's list, so
 * an id never stands in both lists. With sessions A, B, C and layout ids B, B, X, onScreen is B
 * and background is A, C.
 */
#include "core/sidebar/session_split.hpp"

#include <algorithm>

namespace orvane {

SessionSplit splitSessions(std::span<const Uuid> sessions, const PaneNode& layout) {
    SessionSplit split;
    split.paneCount = layout.leafIDs().size();
    // A few dozen sessions at most: linear finds beat building a set.
    auto known = [&](const Uuid& id) { return std::find(sessions.begin(), sessions.end(), id) != sessions.end(); };
    for (const Uuid& id : layout.sessionIDs()) {
        if (!known(id)) continue;
        if (std::find(split.onScreen.begin(), split.onScreen.end(), id) != split.onScreen.end()) continue;
        split.onScreen.push_back(id);
    }
    // Needs onScreen complete, since whatever is absent from it counts as background.
    for (const Uuid& id : sessions) {
        if (std::find(split.onScreen.begin(), split.onScreen.end(), id) == split.onScreen.end()) {
            split.background.push_back(id);
        }
    }
    return split;
}

}  // namespace orvane
