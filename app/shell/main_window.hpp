// The main window: native decorations, always dark, on the opaque window
// background; on its first show it covers the screen's available area. For
// now it holds a placeholder or one terminal; the workspace and the sidebar
// move in as they are built.
#pragma once

#include <QMainWindow>

#include "app/shell/window_chrome.hpp"

namespace orvane {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFillRetries = 6;

    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces what the window shows, which it then owns.
    void setContent(QWidget* content);
    // Set before the first show; tests hand in their own screen and timer.
    void setFrameFillEnvironment(FrameFillEnvironment environment) { fillEnvironment_ = std::move(environment); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrameFillEnvironment fillEnvironment_ = FrameFillEnvironment::system();
    bool shownOnce_ = false;
};

}  // namespace orvane
