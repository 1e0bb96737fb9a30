/*
 * Keeps a pane tree per project and edits it by value: an operation has PaneNode or PanePlacement
 * make a new tree, and set() stores it and announces the project. While held, changed projects
 * gather in a list and are signalled at the outermost release. Template changes have their own
 * hold, taken and released in step with the layout count.
 */
#include "app/store/pane_layouts.hpp"

#include <algorithm>
#include <utility>

#include "core/shell/pane_placement.hpp"

namespace orvane {
namespace {

PaneNode emptyPane() { return PaneNode::Leaf{Uuid::random(), std::nullopt}; }

}  // namespace

void PaneLayouts::load(std::map<Uuid, PaneNode> layouts, std::vector<PaneTemplate> templates) {
    layouts_ = std::move(layouts);
    templates_ = std::move(templates);
}

// Without a stored tree, each call makes a pane with another random id, so a leaf id from one
// result is not found in the next. Edits that name a leaf therefore call ensure() first.
PaneNode PaneLayouts::layoutFor(const Uuid& projectID) const {
    auto it = layouts_.find(projectID);
    if (it != layouts_.end()) return it->second;
    return emptyPane();
}

void PaneLayouts::ensure(const Uuid& projectID) {
    if (!layouts_.contains(projectID)) layouts_.emplace(projectID, emptyPane());
}

void PaneLayouts::set(const Uuid& projectID, PaneNode tree) {
    layouts_.insert_or_assign(projectID, std::move(tree));
    announce(projectID);
}

std::optional<Uuid> PaneLayouts::focusedLeaf(const Uuid& projectID) const {
    auto entry = focused_.find(projectID);
    // The stored entry may name a pane that is gone, since close() leaves focused_ alone. It is
    // passed with the current tree, and PanePlacement settles which leaf has the focus.
    return PanePlacement::focusedLeaf(layoutFor(projectID),
                                      entry == focused_.end() ? std::nullopt : std::optional(entry->second));
}

void PaneLayouts::focus(const Uuid& projectID, const Uuid& leafID) {
    focused_[projectID] = leafID;
    announce(projectID);
}

void PaneLayouts::clearFocus(const Uuid& projectID) {
    if (focused_.erase(projectID) > 0) announce(projectID);
}

bool PaneLayouts::place(const Uuid& projectID, const Uuid& sessionID, std::optional<Uuid> pendingLeaf,
                        bool allowSplit) {
    ensure(projectID);
    PanePlacement::Request request;
    request.sessionID = sessionID;
    request.pendingLeaf = pendingLeaf;
    if (auto f = focused_.find(projectID); f != focused_.end()) request.focusedEntry = f->second;
    request.allowSplit = allowSplit;
    request.area = area_;
    auto placement = PanePlacement::place(layouts_.at(projectID), request);
    // A refusal leaves the tree and focus as they were, though ensure() may have stored an empty
    // pane without a signal.
    if (!placement.focus) return false;
    // set() and focus() both announce this project. Held, they become one layoutChanged, and its
    // listeners see the new tree and the new focus together.
    hold();
    set(projectID, std::move(placement.tree));
    focus(projectID, *placement.focus);
    release();
    return true;
}

void PaneLayouts::detachSession(const Uuid& projectID, const Uuid& sessionID) {
    set(projectID, layoutFor(projectID).detachingSession(sessionID));
}

void PaneLayouts::split(const Uuid& projectID, const Uuid& leafID, PaneAxis axis) {
    ensure(projectID);
    set(projectID, layouts_.at(projectID).splittingLeaf(leafID, axis));
}

void PaneLayouts::close(const Uuid& projectID, const Uuid& leafID) {
    ensure(projectID);
    auto rest = layouts_.at(projectID).removingLeaf(leafID);
    set(projectID, rest ? std::move(*rest) : emptyPane());
}

void PaneLayouts::empty(const Uuid& projectID, const Uuid& leafID) {
    ensure(projectID);
    set(projectID, layouts_.at(projectID).assigningSession(leafID, std::nullopt));
}

void PaneLayouts::setFractions(const Uuid& projectID, const Uuid& splitID, std::vector<double> fractions) {
    ensure(projectID);
    set(projectID, layouts_.at(projectID).settingFractions(splitID, std::move(fractions)));
}

void PaneLayouts::addTemplate(const std::string& name, const Uuid& projectID) {
    // Names are not compared, so two templates may share one; the random id tells them apart.
    templates_.push_back({Uuid::random(), name, layoutFor(projectID).emptyShapeCopy()});
    announceTemplates();
}

void PaneLayouts::deleteTemplate(const Uuid& templateID) {
    std::erase_if(templates_, [&](const PaneTemplate& t) { return t.id == templateID; });
    announceTemplates();
}

void PaneLayouts::announce(const Uuid& projectID) {
    // Held changes are listed once per project: edits to A, B and A again leave A, B.
    if (held_ == 0) {
        emit layoutChanged(projectID);
    } else if (std::ranges::find(heldLayouts_, projectID) == heldLayouts_.end()) {
        heldLayouts_.push_back(projectID);
    }
}

void PaneLayouts::announceTemplates() {
    if (templatesHold_.pass()) emit templatesChanged();
}

void PaneLayouts::hold() {
    ++held_;
    templatesHold_.hold();
}

void PaneLayouts::release() {
    if (templatesHold_.release()) emit templatesChanged();
    // Holds nest: with two taken, the first release lowers the count to 1 and returns. A release
    // without a hold stops here too, so the count never goes below zero.
    if (held_ == 0 || --held_ > 0) return;
    // The list is emptied before signals go out, so a listener that holds and edits layouts fills
    // a fresh list and not the one being walked.
    const std::vector<Uuid> changed = std::exchange(heldLayouts_, {});
    for (const Uuid& id : changed) emit layoutChanged(id);
}

}  // namespace orvane
