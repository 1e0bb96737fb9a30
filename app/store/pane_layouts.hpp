// Each project's pane tree and focused pane, the size of the pane area new
// panes are split to fit, and the saved layout templates. Takes project ids
// as they come: which projects exist is the store's to check.
#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/store/signal_hold.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/pane_template.hpp"

namespace orvane {

class PaneLayouts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] const std::map<Uuid, PaneNode>& all() const { return layouts_; }
    [[nodiscard]] const std::map<Uuid, Uuid>& focused() const { return focused_; }
    [[nodiscard]] const std::vector<PaneTemplate>& templates() const { return templates_; }
    [[nodiscard]] PaneNode::Size area() const { return area_; }
    void setArea(PaneNode::Size area) { area_ = area; }

    // What the state file held; no signal.
    void load(std::map<Uuid, PaneNode> layouts, std::vector<PaneTemplate> templates);

    // The stored tree, or a new single empty pane (not stored).
    [[nodiscard]] PaneNode layoutFor(const Uuid& projectID) const;
    // Stores a single empty pane for a project without a tree; no signal.
    void ensure(const Uuid& projectID);
    void set(const Uuid& projectID, PaneNode tree);
    [[nodiscard]] std::optional<Uuid> focusedLeaf(const Uuid& projectID) const;
    void focus(const Uuid& projectID, const Uuid& leafID);
    void clearFocus(const Uuid& projectID);

    // Puts the session in a pane of the project (see PanePlacement::place);
    // false when the project has no pane to give.
    bool place(const Uuid& projectID, const Uuid& sessionID, std::optional<Uuid> pendingLeaf, bool allowSplit);
    void detachSession(const Uuid& projectID, const Uuid& sessionID);
    void split(const Uuid& projectID, const Uuid& leafID, PaneAxis axis);
    // The only pane gives way to a new empty one.
    void close(const Uuid& projectID, const Uuid& leafID);
    void empty(const Uuid& projectID, const Uuid& leafID);
    void setFractions(const Uuid& projectID, const Uuid& splitID, std::vector<double> fractions);

    // The project's tree's shape, under that name.
    void addTemplate(const std::string& name, const Uuid& projectID);
    void deleteTemplate(const Uuid& templateID);

    // Sends layoutChanged (or holds it) though the tree is the same.
    void announce(const Uuid& projectID);
    void hold();
    void release();

signals:
    void layoutChanged(const orvane::Uuid& projectID);
    void templatesChanged();

private:
    void announceTemplates();

    std::map<Uuid, PaneNode> layouts_;
    std::map<Uuid, Uuid> focused_;
    std::vector<PaneTemplate> templates_;
    PaneNode::Size area_;
    // The projects whose change is held back, in the order they changed.
    int held_ = 0;
    std::vector<Uuid> heldLayouts_;
    SignalHold templatesHold_;
};

}  // namespace orvane
