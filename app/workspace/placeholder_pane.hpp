// The stand-in leaf of the pane tree: an empty pane, or its session's
// terminal through a TerminalHostView (a new one for each session shown).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/workspace/pane_leaf_factory.hpp"
#include "app/workspace/terminal_host_view.hpp"

namespace orvane {


class PlaceholderPane : public QWidget, public PaneLeafWidget {
    Q_OBJECT
public:
    PlaceholderPane(const PaneNode& leaf, std::function<SessionController*(const Uuid&)> sessionWithID,
                    QWidget* parent = nullptr);

    void setLeaf(const PaneNode& leaf) override;
    [[nodiscard]] const std::optional<Uuid>& sessionID() const { return sessionID_; }
    [[nodiscard]] TerminalHostView* hostView() const { return hostView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<SessionController*(const Uuid&)> sessionWithID_;
    std::optional<Uuid> sessionID_;
    QPointer<TerminalHostView> hostView_;
};

}  // namespace orvane
