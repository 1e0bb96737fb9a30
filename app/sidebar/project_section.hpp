// One project in the sidebar's list: its header (fold chevron, colour
// square, name or rename field, and on the trailing side the hover buttons
// or a folded project's summary) over the project's session area. The
// header selects, folds, renames inline, opens the edit popover, starts a
// Claude session, removes the project from its menu, and reorders the list
// when dragged over another header.
#pragma once

#include <QDropEvent>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/foundation/uuid.hpp"

class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;

namespace orvane {

class AppStore;
class HoverFade;

// Where a drag comes from; the drag manager's source when empty (none for
// another program's drag). Tests stand in for QDrag with it.
using DragSourceOf = std::function<const QObject*(const QDropEvent& event)>;

// A tool button that remembers the modifiers of its last click, so its
// action can tell an Alt- or Ctrl-click from a plain one.
class ModifierButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    [[nodiscard]] Qt::KeyboardModifiers clickModifiers() const { return modifiers_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::KeyboardModifiers modifiers_;
};

class ProjectHeader : public QWidget {
    Q_OBJECT
public:
    ProjectHeader(AppStore& store, const Uuid& projectID, DragSourceOf dragSource, QWidget* parent = nullptr);
    ~ProjectHeader() override;

    // Re-reads the project, the selection, the panels and its sessions.
    void refresh();

    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isRenaming() const { return renaming_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }

    void beginRename();
    void finishRename(bool commit);
    void cancelRename();

    // What a header drag offers; sets the store's dragging project.
    [[nodiscard]] QMimeData* makeDragData();
    // The header's context menu, built as it is shown.
    [[nodiscard]] QMenu* buildContextMenu(QWidget* parent);

    // Parts tests reach by name: "chevron", "colorSquare", "nameLabel",
    // "renameField", "editButton", "newSessionButton", "attentionDot",
    // "countPill".

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool acceptsDrag(const QDropEvent& event) const;
    void openEditor();
    void foldClicked();
    void startDrag();

    AppStore& store_;
    Uuid projectID_;
    DragSourceOf dragSource_;
    ModifierButton* chevron_;
    QToolButton* colorSquare_;
    QLabel* name_;
    QLineEdit* field_;
    QToolButton* editButton_;
    QToolButton* plusButton_;
    QWidget* dot_;
    QLabel* count_;
    struct Look {
        bool active = false;
        bool collapsed = false;
        QRgb color = 0;
    };
    // What the icons and the name were last drawn for.
    std::optional<Look> look_;
    HoverFade* fade_;
    bool hovering_ = false;
    bool renaming_ = false;
    bool pressed_ = false;
    QPoint pressAt_;
};

// The height a section not built yet stands in with: that of a built one
// of a project without sessions, open or folded.
struct SectionPlaceholder {
    int open = 0;
    int folded = 0;
};

// Built in full (header and session area) only when it is first needed: on
// screen, holding sessions, or asked for its parts. Until then hidden, the
// list keeping its place, so that thousands of projects cost little.
class ProjectSection : public QWidget {
    Q_OBJECT
public:
    ProjectSection(AppStore& store, const Uuid& projectID, DragSourceOf dragSource, QWidget* parent = nullptr);

    [[nodiscard]] const Uuid& projectID() const { return projectID_; }
    // Each builds the section first.
    [[nodiscard]] ProjectHeader* header();
    // Hidden while the project is folded.
    [[nodiscard]] QWidget* sessionArea();
    [[nodiscard]] bool isBuilt() const { return header_ != nullptr; }
    // Makes it and shows it; the list takes it in on built().
    void build();
    void refresh();

signals:
    void built();

private:
    AppStore& store_;
    Uuid projectID_;
    DragSourceOf dragSource_;
    ProjectHeader* header_ = nullptr;
    QWidget* area_ = nullptr;
};

}  // namespace orvane
