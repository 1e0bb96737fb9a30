// The main window: native decorations, always dark, on the opaque window
// background; on its first show it covers the screen's available area. It
// shows the workspace of the store's selected project; the sidebar moves in
// as it is built.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/shell/panel_registry.hpp"
#include "app/shell/window_chrome.hpp"
#include "app/workspace/workspace_view.hpp"

namespace orvane {

class AppStore;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFillRetries = 6;

    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces what the window shows, which it then owns.
    void setContent(QWidget* content);
    // From now on the window shows the selected project's workspace, and
    // `fallback` (which it owns) while no project is selected.
    void showWorkspaces(AppStore& store, QWidget* fallback);
    [[nodiscard]] WorkspaceView* workspace() const { return workspace_; }
    // The overlay panels' views, registered by the services that own them.
    [[nodiscard]] PanelRegistry& panels() { return panels_; }
    // Set before the first show; tests hand in their own screen and timer.
    void setFrameFillEnvironment(FrameFillEnvironment environment) { fillEnvironment_ = std::move(environment); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrameFillEnvironment fillEnvironment_ = FrameFillEnvironment::system();
    bool shownOnce_ = false;
    QPointer<WorkspaceView> workspace_;
    PanelRegistry panels_;
};

}  // namespace orvane
