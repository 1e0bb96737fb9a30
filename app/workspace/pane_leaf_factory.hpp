// How the pane tree gets the widget of one leaf. The tree view owns the
// widget it is given and keeps it while the leaf's id stays in the tree, so
// a pane's hover, drop state and terminal survive every layout change that
// keeps the pane.
#pragma once

#include <QWidget>

#include <functional>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"

namespace orvane {

class SessionController;

using PaneLeafFactory = std::function<QWidget*(const Uuid& projectID, const PaneNode& leaf, QWidget* parent)>;

// A leaf widget that follows its leaf in place: the tree view hands it the
// new value whenever the leaf keeps its id but changes (another session, or
// none). A widget without it is kept as it is.
class PaneLeafWidget {
public:
    virtual ~PaneLeafWidget() = default;
    virtual void setLeaf(const PaneNode& leaf) = 0;
};

// A bare pane until the full pane view exists: empty, or the terminal of
// the leaf's session when `sessionWithID` finds it.
[[nodiscard]] PaneLeafFactory placeholderLeafFactory(std::function<SessionController*(const Uuid&)> sessionWithID);

}  // namespace orvane
