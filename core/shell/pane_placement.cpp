/*
 * Picks the pane a session goes into and answers with a changed copy of the pane tree, leaving the
 * one passed in as it was. place goes through its cases in order; with no pending or empty pane it
 * takes focusedLeaf's answer, and hands that to makeRoom when splitting is allowed. The returned
 * leaf id may exist only in the returned tree, so callers must keep the two together.
 */
#include "core/shell/pane_placement.hpp"

#include <algorithm>
#include <vector>

namespace orvane::PanePlacement {
namespace {

bool contains(const std::vector<Uuid>& ids, const Uuid& id) { return std::ranges::find(ids, id) != ids.end(); }

std::optional<PaneAxis> splitAxis(PaneNode::Size size) {
    // Exactly 800 beyond the divider still passes, since each half then has 400; 799 leaves 399.5
    // and falls through to the height test.
    if ((size.width - PaneNode::dividerAllowance) * halving >= minimumWidth) return PaneAxis::horizontal;
    if ((size.height - PaneNode::dividerAllowance) * halving >= minimumHeight) return PaneAxis::vertical;
    return std::nullopt;
}

}  // namespace

std::optional<Uuid> focusedLeaf(const PaneNode& tree, const std::optional<Uuid>& focusedEntry) {
    const auto leaves = tree.leafIDs();
    if (focusedEntry && contains(leaves, *focusedEntry)) return focusedEntry;
    if (leaves.empty()) return std::nullopt;
    return leaves.front();
}

Room makeRoom(const PaneNode& tree, const std::optional<Uuid>& focused, PaneNode::Size area,
              const PaneNode::IdSource& newID) {
    if (!focused) return {tree, std::nullopt};
    struct Candidate {
        Uuid leaf;
        double area;
    };
    std::vector<Candidate> others;
    for (const Uuid& leaf : tree.leafIDs()) {
        // The focused leaf goes to the front of the order below, so listing it here would try it
        // twice.
        if (leaf == *focused) continue;
        if (auto size = tree.leafSize(leaf, area.width, area.height)) others.push_back({leaf, size->width * size->height});
    }
    std::ranges::stable_sort(others, [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
    std::vector<Uuid> order{*focused};
    for (const auto& c : others) order.push_back(c.leaf);
    for (const Uuid& leaf : order) {
        const auto size = tree.leafSize(leaf, area.width, area.height);
        if (!size) continue;
        const auto axis = splitAxis(*size);
        if (!axis) continue;
        PaneNode split = tree.splittingLeaf(leaf, *axis, newID);
        // place gets here only when the tree has no empty leaf, so the first empty one is the pane
        // just added. It is looked up before split is moved from.
        auto empty = split.firstEmptyLeafID();
        return {std::move(split), empty ? empty : focused};
    }
    return {tree, focused};
}

Placement place(const PaneNode& tree, const Request& request, const PaneNode::IdSource& newID) {
    const auto leaves = tree.leafIDs();
    std::optional<Uuid> target;
    if (request.pendingLeaf && contains(leaves, *request.pendingLeaf)) target = request.pendingLeaf;

    // Tested before target is used, so a session on show is not put into a second pane even when a
    // pending pane is valid.
    if (auto shown = tree.leafIDOfSession(request.sessionID)) return {tree, shown};

    PaneNode working = tree;
    std::optional<Uuid> chosen = target;
    if (!chosen) chosen = tree.firstEmptyLeafID();
    if (!chosen) {
        const auto focused = focusedLeaf(tree, request.focusedEntry);
        if (request.allowSplit) {
            Room room = makeRoom(tree, focused, request.area, newID);
            working = std::move(room.tree);
            chosen = room.leaf;
        } else {
            chosen = focused;
        }
    }
    // Reached only when the tree has no leaves, as focusedLeaf otherwise finds one.
    if (!chosen) return {tree, std::nullopt};
    return {working.assigningSession(*chosen, request.sessionID), chosen};
}

}  // namespace orvane::PanePlacement
