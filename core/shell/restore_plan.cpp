/*
 * Turns saved sessions back into an ordered list of starts, each tied to a leaf by its saved slot
 * number. Nothing is started here and no session id is put into a layout; the plan only names the
 * leaves. shownIn maps a leaf to an index in plan.starts, and both the duplicate rule and the
 * selection depend on it.
 */
#include "core/shell/restore_plan.hpp"

#include <set>

namespace orvane {

RestorePlan restorePlan(const RestorableMap& saved, std::span<const Project> projects,
                        const std::map<Uuid, PaneNode>& layouts, const std::optional<Uuid>& selectedProjectID,
                        bool enabled, const PaneNode::IdSource& newID) {
    RestorePlan plan;
    if (!enabled) return plan;

    // Walked in the order of the projects rather than the file's, so the
    // sessions come back in the same order at every start.
    std::set<Uuid> done;
    for (const auto& project : projects) {
        auto entry = saved.find(project.id);
        // The insert fails for a project listed twice, which would otherwise start its sessions
        // twice.
        if (entry == saved.end() || !done.insert(project.id).second) continue;

        auto stored = layouts.find(project.id);
        // An empty newID falls back on a random id.
        PaneNode layout = stored != layouts.end() ? stored->second : PaneNode(PaneNode::Leaf{
                                                                         newID ? newID() : Uuid::random(), {}});
        const auto leaves = layout.leafIDs();
        // The start shown in each leaf; a later one for the same leaf takes it.
        std::map<Uuid, std::size_t> shownIn;
        for (const auto& s : entry->second) {
            RestorePlan::Start start{project.id, s.kind, s.command, s.title, s.tintIndex, s.fontSize, std::nullopt,
                                     s.exitCode};
            // With three leaves, slots 0 to 2 are taken; -1 or 3 leaves the start without a pane.
            if (s.visibleSlot && *s.visibleSlot >= 0 && static_cast<std::uint64_t>(*s.visibleSlot) < leaves.size()) {
                const Uuid& leaf = leaves[static_cast<std::size_t>(*s.visibleSlot)];
                // If starts 2 and 5 name the same leaf, start 2 loses its leaf but stays in the
                // list.
                if (auto earlier = shownIn.find(leaf); earlier != shownIn.end())
                    plan.starts[earlier->second].leafID.reset();
                // Read before the push_back below, so the size is the index this start will have.
                shownIn[leaf] = plan.starts.size();
                start.leafID = leaf;
            }
            plan.starts.push_back(std::move(start));
        }

        if (selectedProjectID == project.id) {
            // Walks the leaves rather than the starts, so the first pane in layout order wins even
            // if its session starts later.
            for (const auto& leaf : leaves) {
                if (auto shown = shownIn.find(leaf); shown != shownIn.end()) {
                    plan.selected = shown->second;
                    break;
                }
            }
        }
        plan.layouts.emplace(project.id, std::move(layout));
    }
    return plan;
}

}  // namespace orvane
