// One leaf of a project's pane tree: the session's column (header, search bar
// while open, terminal, agent footer) or an empty pane that offers a new
// session, inside the status frame; takes sessions dragged onto its zones.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/workspace/pane_leaf_factory.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"
#include "core/model/pane_drop_zone.hpp"
#include "core/model/pane_node.hpp"
#include "core/workspace/pane_chrome.hpp"

class QDialog;
class QLabel;
class QDropEvent;
class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class ActivitySheet;
class SessionController;
class TerminalHostView;
class TerminalSearchBar;

// What a pane reads of the store and asks of it. The application fills it
// from the store; tests fill it with their own model.
struct PaneStore {
    std::function<SessionController*(const Uuid& sessionID)> sessionWithID;
    std::function<std::optional<Uuid>(const Uuid& projectID)> focusedLeaf;
    std::function<int(const Uuid& projectID)> leafCount;
    std::function<std::optional<Uuid>()> searchingSessionID;
    std::function<void()> closeSearch;
    std::function<std::optional<Uuid>()> selectedSessionID;
    std::function<void(const Uuid& leafID, const Uuid& projectID)> focusPane;
    // Records (project, leaf) as the pending pane and opens the launcher.
    std::function<void(const Uuid& projectID, const Uuid& leafID)> openLauncherFor;
    std::function<void(const Uuid& sessionID, const Uuid& leafID, PaneDropZone zone, const Uuid& projectID)>
        dropSessionOnPane;
    std::function<void(const Uuid& leafID, PaneAxis axis, const Uuid& projectID)> splitPane;
    std::function<void(const Uuid& leafID, const Uuid& projectID)> closePane;
    std::function<void(const Uuid& leafID, const Uuid& projectID)> closePaneAndSession;
    std::function<void(const Uuid& sessionID)> closeSession;
    // The project's name for the end-session card; empty when it is gone.
    std::function<std::string(const Uuid& projectID)> projectName;
    // Empties the leaf and saves; the session runs on.
    std::function<void(const Uuid& leafID, const Uuid& projectID)> hideFromPane;
    std::function<void()> clearDraggingProject;
    std::function<void(const QString& url)> openUrl;
    // Where a drag comes from; unset: the drag manager's source, which is
    // none for another program's drag. Tests stand in for QDrag with it.
    std::function<const QObject*(const QDropEvent& event)> dragSource;
};

class PaneView : public QWidget, public PaneLeafWidget {
    Q_OBJECT
public:
    PaneView(PaneStore store, const Uuid& projectID, const PaneNode::Leaf& leaf, QWidget* parent = nullptr);
    ~PaneView() override;

    // The tree keeps this widget while the leaf's id stays.
    void setLeaf(const PaneNode::Leaf& leaf);
    // The same for a tree node; a split changes nothing.
    void setLeaf(const PaneNode& node) override {
        if (const PaneNode::Leaf* leaf = node.asLeaf()) setLeaf(*leaf);
    }
    // After any change of the store or the session: sets the column's
    // widgets in place (a new column only for another session).
    void refresh();
    // The same on the next turn; any number of calls before it give one.
    void scheduleRefresh();

    [[nodiscard]] const Uuid& leafID() const { return leaf_.id; }
    [[nodiscard]] SessionController* session() const;
    [[nodiscard]] bool isFocused() const;
    [[nodiscard]] std::optional<PaneDropZone> dropZone() const { return dropZone_; }

    // Parts tests reach by name: "paneHeader", "paneFooter", "emptyPane",
    // "closeButton", "splitRight", "splitBelow", "portButton", "titleLabel",
    // "tintDot", "modelMenu", "effortMenu", "permissionMenu", "contextGauge",
    // "resumePill", "noticeBanner", "searchBar", "activityButton".

    // The header's context menu, built as it is shown.
    [[nodiscard]] class QMenu* buildContextMenu(QWidget* parent);
    // The close button's action; `alt` as read at the click.
    void activateClose(bool alt);
    // The MIME data a header drag offers (the dragging project cleared first).
    [[nodiscard]] QMimeData* makeDragData();
    // The footer's activity button: the session's tool calls in a sheet.
    void openActivitySheet();
    [[nodiscard]] ActivitySheet* activitySheet() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets of the column, made once per session (or once for the
    // empty pane) and then only set from the session's state.
    struct Column;

    // Makes the column anew: only when the pane starts showing another
    // session (or none). The terminal's host survives it while the session stays.
    void rebuild();
    // Sets the column's widgets from the store and the session.
    void updateColumn(SessionController& session);
    void updateEmpty();
    QWidget* buildHeader(SessionController& session);
    QWidget* buildControls();
    QWidget* buildFooter(SessionController& session);
    QWidget* buildNoticeStrip(QWidget* parent);
    QWidget* buildFooterRow(SessionController& session, QWidget* parent);
    QWidget* buildContextGauge(SessionController& session, QWidget* parent);
    QWidget* buildEmpty();
    void updateHeader(SessionController& session, bool focused);
    void updateFooter(SessionController& session, bool focused);
    void updateSearch(SessionController& session);
    void showClosePopover(QWidget* anchor);
    void showKillPopover();
    [[nodiscard]] bool acceptsDrag(const QDropEvent& event) const;
    void setDropZone(std::optional<PaneDropZone> zone);

    PaneStore store_;
    Uuid projectID_;
    PaneNode::Leaf leaf_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::unique_ptr<Column> column_;
    // The session the column was made for; none for the empty pane.
    std::optional<Uuid> shownSession_;
    bool built_ = false;
    QPointer<TerminalHostView> host_;
    QPointer<QWidget> popover_;
    // A QObject pointer, so this header needs no sheet type.
    QPointer<QDialog> activitySheet_;
    std::optional<PaneDropZone> dropZone_;
    bool hovering_ = false;
    QMetaObject::Connection sessionConnection_;
    QPoint pressAt_;
    bool headerPressed_ = false;
    bool refreshQueued_ = false;
    // What the frame was last asked to paint.
    std::optional<StatusChrome> paintedChrome_;
    bool paintedFocus_ = false;
};

}  // namespace orvane
