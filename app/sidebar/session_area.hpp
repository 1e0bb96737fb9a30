// Under an expanded project header: the on-screen group, the background
// sessions, or "No sessions".
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <set>

#include "app/sidebar/session_row.hpp"
#include "core/foundation/uuid.hpp"
#include "core/sidebar/session_split.hpp"

class QVBoxLayout;

namespace orvane {

class AppStore;

// Follows the store by itself; the project section only places it.
[[nodiscard]] QWidget* makeSessionArea(AppStore& store, const Uuid& projectID, QWidget* parent);

// The sessions bound to the project's panes, in pane order, on a rounded
// card with the count of sessions over panes. A session of the project
// dropped on it comes on screen.
class ScreenGroup : public QWidget {
    Q_OBJECT
public:
    ScreenGroup(AppStore& store, const Uuid& projectID, QWidget* parent = nullptr);

    [[nodiscard]] QVBoxLayout* rows() const { return rows_; }
    // "2/3": on-screen sessions over panes.
    void setCount(std::size_t onScreen, std::size_t panes);
    [[nodiscard]] const QString& countText() const { return count_; }
    [[nodiscard]] bool isDropTargeted() const { return dropTargeted_; }
    void setDragSourceOf(DragSourceOf source) { dragSourceOf_ = std::move(source); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] bool isOwnDrag(const QDropEvent& event) const;
    void setDropTargeted(bool targeted);

    AppStore& store_;
    Uuid projectID_;
    QVBoxLayout* rows_;
    // The header is painted: a sidebar holds dozens of groups.
    QString caption_;
    QString count_;
    bool dropTargeted_ = false;
    DragSourceOf dragSourceOf_;
};

// The background sessions under their painted heading, "IN BACKGROUND".
class BackgroundList : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundList(QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* rows() const { return rows_; }
    [[nodiscard]] const QString& heading() const { return heading_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* rows_;
    QString heading_;
};

class SessionArea : public QWidget {
    Q_OBJECT
public:
    // Store changes are gathered for one frame: agents retitle several times
    // a second, and a burst of changes costs one update.
    static constexpr int coalesceMs = 16;

    SessionArea(AppStore& store, const Uuid& projectID, QWidget* parent = nullptr);

    // Applies the changes gathered so far at once.
    void flush();
    [[nodiscard]] bool hasPendingUpdate() const { return pending_.isActive(); }

    [[nodiscard]] const SessionSplit& split() const { return split_; }
    // Each piece is made when first needed: most projects show only one.
    // Hidden (or not made) while the project has no session.
    [[nodiscard]] ScreenGroup* group() const { return group_; }
    [[nodiscard]] BackgroundList* backgroundList() const { return backgroundList_; }
    // "No sessions", painted by the area itself when the project has none.
    [[nodiscard]] bool showsNoSessions() const { return noSessions_; }
    [[nodiscard]] QString noSessionsText() const;
    [[nodiscard]] SessionRow* rowOf(const Uuid& sessionID) const;
    // On-screen rows first, each list in its order.
    [[nodiscard]] std::vector<SessionRow*> rowsInOrder() const;
    // Tests stand in for the drag manager's source with it.
    void setDragSourceOf(DragSourceOf source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleUpdate();
    // A session's own change updates its row alone.
    void sessionChanged(const Uuid& sessionID);
    void restructure(SessionSplit split);
    SessionRow* takeRow(const Uuid& sessionID, bool background, QWidget* container);

    AppStore& store_;
    // Guards the frame's update against a store that went first.
    QPointer<AppStore> alive_;
    Uuid projectID_;
    QTimer pending_;
    SessionSplit split_;
    bool built_ = false;
    QVBoxLayout* column_;
    ScreenGroup* group_ = nullptr;
    BackgroundList* backgroundList_ = nullptr;
    bool noSessions_ = false;
    std::map<Uuid, SessionRow*> rows_;
    // What the next update refreshes: every row, or these.
    bool allRowsStale_ = true;
    std::set<Uuid> staleRows_;
    DragSourceOf dragSourceOf_;
};

}  // namespace orvane
