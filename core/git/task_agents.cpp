/*
 * Sorts the agents by an install probe into offered and missing ones, and settles which offered
 * kind a task starts with.
 */
#include "core/git/task_agents.hpp"

#include <algorithm>

namespace orvane::TaskAgents {

Offer offer(const std::function<std::optional<bool>(SessionKind)>& isInstalled) {
    Offer out;
    for (SessionKind kind : allSessionKinds) {
        if (!isAgent(kind)) continue;
        const std::optional<bool> installed = isInstalled ? isInstalled(kind) : std::optional(true);
        if (!installed) continue;
        (*installed ? out.kinds : out.missing).push_back(kind);
    }
    out.kinds.push_back(SessionKind::shell);
    return out;
}

SessionKind chosen(const Offer& offer, SessionKind wanted) {
    if (std::find(offer.kinds.begin(), offer.kinds.end(), wanted) != offer.kinds.end()) return wanted;
    // The list is empty only in an Offer built elsewhere, since offer() ends its list with a
    // shell.
    return offer.kinds.empty() ? SessionKind::shell : offer.kinds.front();
}

}  // namespace orvane::TaskAgents
