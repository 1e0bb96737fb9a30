// The new isolated task sheet: a task line, the agent to run (an installed
// one or a shell; the missing ones are named), a live
// preview of the planned branch, folder, copied files, ports moved aside
// and setup commands, and "Create and launch", which has the worktree
// service make the worktree and then starts the agent in it. The plan is
// recomputed on every keystroke from one context loaded when it opens.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <unordered_set>

#include "app/git/worktree_service.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AppStore;

class WorktreeSheet : public QDialog {
    Q_OBJECT
public:
    // Whether an agent is installed, none while that is being looked for;
    // without one every agent counts as installed.
    using AgentCheck = std::function<std::optional<bool>(SessionKind)>;

    // `takenPorts` is asked once, as the sheet opens; `isInstalled` whenever
    // the chips are drawn. Paths under `home` are shown from "~".
    WorktreeSheet(AppStore& store, Project project, WorktreeService& service, std::string home,
                  std::function<std::unordered_set<int>()> takenPorts, AgentCheck isInstalled = {},
                  QWidget* parent = nullptr);

    // The preview of now; none until the context arrived.
    [[nodiscard]] std::optional<WorktreePlan> plan() const;
    [[nodiscard]] bool working() const { return working_; }
    void createAndLaunch();

    [[nodiscard]] QLineEdit* taskField() const { return task_; }
    [[nodiscard]] QPushButton* createButton() const { return create_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
    // One chip per kind that may be offered (Claude, Codex, Gemini, shell);
    // those not offered are hidden.
    [[nodiscard]] const std::vector<QToolButton*>& agentChips() const { return chips_; }
    [[nodiscard]] QLabel* missingLabel() const { return missing_; }
    // The tools' states changed: the chips and the missing line follow.
    void refreshAgents();
    [[nodiscard]] QWidget* planCard() const { return card_; }
    // The shown value of a plan row by its label key; empty when hidden.
    [[nodiscard]] QString planRow(std::string_view labelKey) const;
    [[nodiscard]] QLabel* statusLabel() const { return status_; }
    [[nodiscard]] SessionKind kind() const { return kind_; }

private:
    // The sheet's parts, top to bottom.
    QWidget* buildHeader();
    QWidget* buildBody();
    QLayout* buildTask(QWidget* parent);
    QLayout* buildAgents(QWidget* parent);
    QWidget* buildPlanCard(QWidget* parent);
    QWidget* buildFooter();
    void redraw();

    AppStore& store_;
    Project project_;
    WorktreeService& service_;
    std::string home_;
    AgentCheck isInstalled_;
    SessionKind kind_ = SessionKind::claude;
    // The planner's input from the context, once it arrived.
    mutable std::optional<Worktree::PlanInput> input_;
    bool working_ = false;
    // After a run that made nothing, the failure stays in the footer.
    std::optional<std::string> failure_;

    QLineEdit* task_;
    std::vector<QToolButton*> chips_;
    QLabel* missing_;
    QWidget* card_;
    QVBoxLayout* cardRows_;
    std::vector<std::pair<std::string, QLabel*>> rowValues_;
    std::vector<std::pair<std::string, QWidget*>> rows_;
    QWidget* statusBox_;
    QLabel* status_;
    QPushButton* cancel_;
    QPushButton* create_;
};

// A path under the home folder written with "~"; only at a component
// boundary ("/home/ann" does not shorten "/home/anna").
[[nodiscard]] std::string abbreviatedHome(const std::string& path, const std::string& home);

}  // namespace orvane
