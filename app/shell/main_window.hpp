// The main window: native decorations, always dark, on the opaque window
// background; on its first show it covers the screen's available area. It
// shows the root view: the sidebar, its divider and the column.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/shell/main_view.hpp"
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
    // From now on the window shows the root view over the store; the
    // registry's panels appear in its column.
    MainView& showRoot(AppStore& store, MainViewSources sources);
    [[nodiscard]] MainView* root() const { return root_; }
    [[nodiscard]] WorkspaceView* workspace() const { return root_ ? root_->workspace() : nullptr; }
    // The overlay panels' views, registered by the services that own them.
    [[nodiscard]] PanelRegistry& panels() { return panels_; }
    // Set before the first show; tests hand in their own screen and timer.
    void setFrameFillEnvironment(FrameFillEnvironment environment) { fillEnvironment_ = std::move(environment); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrameFillEnvironment fillEnvironment_ = FrameFillEnvironment::system();
    bool shownOnce_ = false;
    QPointer<MainView> root_;
    PanelRegistry panels_;
};

}  // namespace orvane
