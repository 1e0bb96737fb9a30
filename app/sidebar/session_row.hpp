// One session in the sidebar: status dot, agent mark, title and its small
// indicators. A click brings the session forward; the row is a drag source
// (its id, to move or show the session in a pane) and, while it shows its
// session in a pane, a drop target (a dragged session goes into that pane);
// its menu closes the session, asking first while it still runs.
//
// The row keeps only its session's id and what it last drew: the session
// may be gone by the time the store's change reaches it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/ui/confirmations.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

class QDropEvent;
class QMenu;
class QMimeData;

namespace orvane {

class AppStore;
class HoverFade;
class StatusDot;

// Where a drop comes from: the drag manager's source unless a test stands in.
using DragSourceOf = std::function<const QObject*(const QDropEvent& event)>;

class SessionRow : public QWidget {
    Q_OBJECT
public:
    // What the row draws; recomputed from the store at each refresh.
    struct Look {
        SessionStatus status = SessionStatus::ready;
        SessionKind kind = SessionKind::shell;
        QString title;
        bool attention = false;
        QString port;  // ":10000", empty without one
        bool selected = false;
        bool operator==(const Look&) const = default;
    };

    SessionRow(AppStore& store, const Uuid& sessionID, bool background, QWidget* parent = nullptr);
    ~SessionRow() override;

    [[nodiscard]] const Uuid& sessionID() const { return sessionID_; }
    [[nodiscard]] bool isBackground() const { return background_; }
    // Moving between the on-screen group and the background list starts the
    // row's own state afresh.
    void setBackground(bool background);
    // Reads the session again; false when it is gone. Repaints only when
    // what it shows changed.
    bool refresh();

    [[nodiscard]] const Look& look() const { return look_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] bool isDropTargeted() const { return dropTargeted_; }
    // 0.55 for a background row not under the pointer, else 1 (what the
    // hover fade settles on).
    [[nodiscard]] double rowOpacity() const;
    // "moon.zzz", "eye" under the pointer; none on screen.
    [[nodiscard]] std::string_view trailingSymbol() const;
    [[nodiscard]] StatusDot* dot() const { return dot_; }
    [[nodiscard]] KillSessionPopover* killPopover() const { return killPopover_; }

    // The leaf that shows the session; none on background rows.
    [[nodiscard]] std::optional<Uuid> paneLeafID() const;
    // The row's menu as it would open now.
    [[nodiscard]] QMenu* buildContextMenu(QWidget* parent);
    // "Close session…": at once for an ended session, else the end-session popover.
    void requestClose();
    // The drag's data (the dragging project cleared first).
    [[nodiscard]] QMimeData* makeDragData();
    void setDragSourceOf(DragSourceOf source) { dragSourceOf_ = std::move(source); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] bool isOwnDrag(const QDropEvent& event) const;
    void setHovering(bool hovering);
    void setDropTargeted(bool targeted);
    void placeDot();

    AppStore& store_;
    Uuid sessionID_;
    bool background_;
    Look look_;
    bool firstLook_ = true;
    StatusDot* dot_;
    HoverFade* fade_ = nullptr;
    bool hovering_ = false;
    bool dropTargeted_ = false;
    bool pressed_ = false;
    QPoint pressAt_;
    DragSourceOf dragSourceOf_;
    QPointer<KillSessionPopover> killPopover_;
};

}  // namespace orvane
