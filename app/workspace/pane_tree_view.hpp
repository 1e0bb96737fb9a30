// A project's pane tree as nested split containers over leaf widgets. The
// widgets are kept by node id: a leaf or split that keeps its id keeps its
// widget (and with it hover, drop state and its terminal) whatever changes
// around it; new ids get new widgets, vanished ids lose theirs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <set>

#include "app/workspace/pane_leaf_factory.hpp"
#include "app/workspace/split_container.hpp"
#include "core/model/pane_node.hpp"

namespace orvane {

class PaneTreeView : public QWidget {
    Q_OBJECT
public:
    // `commit` receives a split's fractions once at the end of each divider
    // drag that moved something.
    PaneTreeView(const Uuid& projectID, PaneLeafFactory makeLeaf, SplitContainer::Commit commit,
                 QWidget* parent = nullptr);

    void setTree(const PaneNode& root);
    [[nodiscard]] const std::optional<PaneNode>& tree() const { return tree_; }
    [[nodiscard]] const Uuid& projectID() const { return projectID_; }

    // The widget drawing that node: a leaf's widget or a split's container.
    [[nodiscard]] QWidget* widgetOf(const Uuid& nodeID) const;
    [[nodiscard]] SplitContainer* containerOf(const Uuid& splitID) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* place(const PaneNode& node, QWidget* parent, std::set<Uuid>& leaves, std::set<Uuid>& splits);

    Uuid projectID_;
    PaneLeafFactory makeLeaf_;
    SplitContainer::Commit commit_;
    std::optional<PaneNode> tree_;
    QPointer<QWidget> root_;
    struct LeafEntry {
        QPointer<QWidget> widget;
        PaneNode value;
    };
    std::map<Uuid, LeafEntry> leaves_;
    std::map<Uuid, QPointer<SplitContainer>> splits_;
};

}  // namespace orvane
