// The new-session launcher: a window-modal sheet in which the user picks a
// project (or adds a folder), what the session runs and an optional name,
// then launches; agents that are installed but not signed in get a sign-in
// chip. Its decisions are the Launcher functions; the sheet reads the store
// and the tools manager and hands its request to AppStore::startSession,
// which places the session (in the pending pane when there is one). However
// it closes, it emits `closed` once; its presenter clears the pending pane.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/workspace/launcher.hpp"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane {

class AppStore;
class ToolsManager;

// The folder the user picked as a project: the one with that path, else a
// new one; a path the state file cannot keep is refused with a message.
std::optional<Project> addChosenFolder(AppStore& store, const std::string& folder, QWidget* parent);
// A directory dialog opening at `startFolder`; none when cancelled. The path
// keeps the file system's bytes.
std::optional<std::string> chooseFolderWithDialog(QWidget* parent, const std::string& startFolder);

class LauncherSheet : public QDialog {
    Q_OBJECT
public:
    using FolderChooser = std::function<std::optional<std::string>(QWidget* parent)>;
    static constexpr int kWidth = 500;

    // Without tools only shell and service are offered; without a chooser a
    // directory dialog asks, opening at `home`.
    // The command field is in the terminal's `fontFamily`.
    LauncherSheet(AppStore& store, ToolsManager* tools, FolderChooser chooseFolder, QWidget* parent,
                  const std::optional<std::string>& fontFamily = std::nullopt, std::string home = {});

    [[nodiscard]] const Launcher::State& state() const { return state_; }
    [[nodiscard]] Launcher::Tools tools() const;
    [[nodiscard]] std::vector<SessionKind> availableKinds() const { return Launcher::availableKinds(tools()); }
    [[nodiscard]] std::vector<AgentTool> connectableTools() const { return Launcher::connectableTools(tools()); }
    [[nodiscard]] std::optional<std::string_view> validationMessage() const;

    void selectProject(const Uuid& projectID);
    void selectKind(SessionKind kind);
    void launch();
    void connectTool(const AgentTool& tool);
    void addProjectFolder();

    // The widgets, in the order shown.
    [[nodiscard]] const std::vector<QAbstractButton*>& projectChips() const { return projectChips_; }
    [[nodiscard]] QToolButton* addFolderButton() const { return addFolder_; }
    [[nodiscard]] const std::vector<QAbstractButton*>& kindCards() const { return kindCards_; }
    // Shown when the tools service found no agent: how to install one.
    [[nodiscard]] QLabel* noAgentLabel() const { return noAgent_; }
    [[nodiscard]] QToolButton* connectToggle() const { return connectToggle_; }
    [[nodiscard]] QWidget* connectSection() const { return connectSection_; }
    [[nodiscard]] const std::vector<QAbstractButton*>& connectChips() const { return connectChips_; }
    [[nodiscard]] QWidget* commandSection() const { return commandSection_; }
    [[nodiscard]] QLineEdit* commandField() const { return commandField_; }
    [[nodiscard]] QLineEdit* nameField() const { return nameField_; }
    [[nodiscard]] QLabel* messageLabel() const { return message_; }
    [[nodiscard]] QPushButton* launchButton() const { return launchButton_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void closed();

protected:
    void done(int result) override;

private:
    void applyDefaults();
    // The sections, top to bottom.
    QWidget* buildTitle();
    QLayout* buildProjectsSection();
    QLayout* buildKindsSection();
    QWidget* buildSignInsSection();
    QWidget* buildCommandSection();
    QLayout* buildNameSection();
    QLayout* buildBar();
    void rebuildProjects();
    void rebuildKinds();
    void rebuildConnect();
    void refreshCommand();
    void refreshFooter();
    void startRequest(const Launcher::Request& request);

    AppStore& store_;
    QPointer<ToolsManager> tools_;
    FolderChooser chooseFolder_;
    std::string home_;
    std::optional<std::string> fontFamily_;
    Launcher::State state_;
    bool showConnectable_ = false;
    bool closed_ = false;

    QHBoxLayout* projectRow_;
    std::vector<QAbstractButton*> projectChips_;
    QToolButton* addFolder_;
    QHBoxLayout* kindRow_;
    std::vector<QAbstractButton*> kindCards_;
    QLabel* noAgent_;
    QWidget* connectSection_;
    QToolButton* connectToggle_;
    QWidget* connectChipsRow_;
    std::vector<QAbstractButton*> connectChips_;
    QWidget* commandSection_;
    QLineEdit* commandField_;
    QLineEdit* nameField_;
    QLabel* messageIcon_;
    QLabel* message_;
    QPushButton* cancelButton_;
    QPushButton* launchButton_;
};

}  // namespace orvane
