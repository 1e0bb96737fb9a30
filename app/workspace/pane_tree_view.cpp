/*
 * Turns a pane tree value into nested widgets and, on each new value, reuses the widgets whose ids
 * are still present. Setting a tree walks it from the root, taking each widget from the id maps or
 * creating it, and collects the ids met. Map entries whose ids were not met are then removed and
 * their widgets deleted. The order matters: placing must finish before deleting, and the keyboard
 * focus is restored last.
 */
#include "app/workspace/pane_tree_view.hpp"

#include <QApplication>
#include <QPointer>

#include <vector>

namespace orvane {

PaneTreeView::PaneTreeView(const Uuid& projectID, PaneLeafFactory makeLeaf, SplitContainer::Commit commit,
                           QWidget* parent)
    : QWidget(parent), projectID_(projectID), makeLeaf_(std::move(makeLeaf)), commit_(std::move(commit)) {}

void PaneTreeView::setTree(const PaneNode& root) {
    if (tree_ && *tree_ == root) return;
    tree_ = root;
    // A kept pane moved into a new split is hidden on the way, and the
    // keyboard it held would go to the next widget of the window (the
    // sidebar): it comes back once the tree stands.
    QPointer<QWidget> keyboard = QApplication::focusWidget();
    // Focus outside this view is left alone; only a widget inside it can lose focus through the
    // moves below.
    if (keyboard && !isAncestorOf(keyboard)) keyboard = nullptr;
    std::set<Uuid> leaves;
    std::set<Uuid> splits;
    QWidget* top = place(root, this, leaves, splits);
    root_ = top;
    if (top) {
        // No layout manages the top widget, so it is sized by hand here and in resizeEvent. Qt
        // hides a widget when its parent changes, hence the explicit show.
        top->setGeometry(rect());
        top->show();
    }

    // Only after every kept widget has its new parent: a vanished split's
    // container takes its vanished children with it.
    std::vector<QPointer<QWidget>> gone;
    for (auto it = leaves_.begin(); it != leaves_.end();) {
        if (leaves.contains(it->first)) {
            ++it;
            continue;
        }
        gone.emplace_back(it->second.widget);
        it = leaves_.erase(it);
    }
    for (auto it = splits_.begin(); it != splits_.end();) {
        if (splits.contains(it->first)) {
            ++it;
            continue;
        }
        gone.emplace_back(it->second.data());
        it = splits_.erase(it);
    }
    // Deleting one entry can destroy a later one: if split A holds split B and both vanish,
    // deleting A first also deletes B. The QPointer to B is then null, and deleting null does
    // nothing.
    for (auto& widget : gone) delete widget.data();
    if (keyboard && keyboard->isVisible() && QApplication::focusWidget() != keyboard) {
        keyboard->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* PaneTreeView::place(const PaneNode& node, QWidget* parent, std::set<Uuid>& leaves, std::set<Uuid>& splits) {
    if (const auto* leaf = node.asLeaf()) {
        leaves.insert(leaf->id);
        auto found = leaves_.find(leaf->id);
        if (found != leaves_.end() && found->second.widget) {
            QWidget* widget = found->second.widget;
            if (widget->parentWidget() != parent) widget->setParent(parent);
            // The stored value is updated even for a widget that cannot follow its leaf, so the
            // comparison is always against the last value placed.
            if (!(found->second.value == node)) {
                found->second.value = node;
                if (auto* follower = dynamic_cast<PaneLeafWidget*>(widget)) follower->setLeaf(node);
            }
            return widget;
        }
        QWidget* widget = makeLeaf_ ? makeLeaf_(projectID_, node, parent) : new QWidget(parent);
        if (!widget) widget = new QWidget(parent);
        // Replaces an entry whose widget has become null, where a plain insert would keep the old
        // one.
        leaves_.insert_or_assign(leaf->id, LeafEntry{widget, node});
        return widget;
    }

    const auto& split = *node.asSplit();
    splits.insert(split.id);
    SplitContainer* container = nullptr;
    if (auto found = splits_.find(split.id); found != splits_.end() && found->second) {
        container = found->second;
        if (container->parentWidget() != parent) container->setParent(parent);
    } else {
        container = new SplitContainer(split.id, commit_, parent);
        splits_.insert_or_assign(split.id, container);
    }
    std::vector<QWidget*> children;
    children.reserve(split.children.size());
    // The container is the parent passed down, so kept children leave their old container during
    // this recursion, before setTree deletes any.
    for (const auto& child : split.children) children.push_back(place(child, container, leaves, splits));
    container->setSplit(split.axis, std::move(children), split.fractions);
    return container;
}

QWidget* PaneTreeView::widgetOf(const Uuid& nodeID) const {
    if (auto it = leaves_.find(nodeID); it != leaves_.end()) return it->second.widget;
    if (auto it = splits_.find(nodeID); it != splits_.end()) return it->second;
    return nullptr;
}

SplitContainer* PaneTreeView::containerOf(const Uuid& splitID) const {
    auto it = splits_.find(splitID);
    return it == splits_.end() ? nullptr : it->second.data();
}

void PaneTreeView::resizeEvent(QResizeEvent*) {
    if (root_) root_->setGeometry(rect());
}

}  // namespace orvane
