// What the main window shows for the selected project: the project bar over
// the project's pane tree. Every change goes through the store; the view
// redraws from it and keeps nothing of its own but the pane widgets.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/workspace/pane_leaf_factory.hpp"
#include "core/foundation/uuid.hpp"

class QMenu;

namespace orvane {

class AppStore;
class PaneTreeView;
class WorktreeService;

class ProjectBar : public QWidget {
    Q_OBJECT
public:
    // The template name asked of the user: none for Cancel.
    using NamePrompt = std::function<std::optional<QString>(QWidget* parent)>;

    // `worktrees` lists the project's worktrees for the badge and its panel.
    ProjectBar(AppStore& store, const Uuid& projectID, WorktreeService& worktrees, QWidget* parent = nullptr);

    // The room the window's own buttons take at the bar's leading edge.
    void setTitlebarGutter(double gutter);
    void setNamePrompt(NamePrompt prompt) { prompt_ = std::move(prompt); }
    // The worktrees the program made for the project (none until worktrees exist).
    void setWorktreeCount(int count);
    // The project's worktrees panel in a popup under the badge (closes it
    // when open).
    void openWorktrees();
    [[nodiscard]] QWidget* worktreesPopup() const { return worktreesPopup_; }

    void refresh();

    [[nodiscard]] QToolButton* projectButton() const { return projectButton_; }
    [[nodiscard]] QLabel* branchLabel() const { return branchLabel_; }
    [[nodiscard]] QToolButton* worktreeButton() const { return worktreeButton_; }
    [[nodiscard]] const std::vector<QToolButton*>& presetButtons() const { return presets_; }
    [[nodiscard]] QToolButton* templateButton() const { return templateButton_; }
    [[nodiscard]] QToolButton* newSessionButton() const { return newSessionButton_; }
    // The template menu as it would open now.
    [[nodiscard]] QMenu* templateMenu();

private:
    // The bar's parts, left to right.
    QWidget* buildProjectButton();
    QWidget* buildBranch();
    QWidget* buildWorktreeBadge();
    QWidget* buildPresets();
    QWidget* buildTemplateButton();
    QWidget* buildNewSessionButton();
    void saveTemplate();
    void fillTemplateMenu();

    AppStore& store_;
    Uuid projectID_;
    WorktreeService& worktrees_;
    NamePrompt prompt_;
    QToolButton* projectButton_;
    QLabel* branchIcon_;
    QLabel* branchLabel_;
    QWidget* branch_;
    QToolButton* worktreeButton_;
    QPointer<QWidget> worktreesPopup_;
    std::vector<QToolButton*> presets_;
    QToolButton* templateButton_;
    QMenu* templateMenu_;
    QToolButton* newSessionButton_;
};

class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    // Without a factory each pane is the bare stand-in: empty, or its
    // session's terminal.
    WorkspaceView(AppStore& store, const Uuid& projectID, WorktreeService& worktrees, PaneLeafFactory makeLeaf = {},
                  QWidget* parent = nullptr);

    [[nodiscard]] const Uuid& projectID() const { return projectID_; }
    [[nodiscard]] ProjectBar* bar() const { return bar_; }
    [[nodiscard]] PaneTreeView* tree() const { return tree_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    AppStore& store_;
    Uuid projectID_;
    ProjectBar* bar_;
    PaneTreeView* tree_;
};

}  // namespace orvane
