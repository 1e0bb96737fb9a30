// The application's object graph as main() builds it: the settings, the
// main window, the shell around it (menus, tray, quit, tools), the
// notifications and the store, and the window's root view over them. Tests
// and the end-to-end run build the same graph, turning off through the
// options what reaches outside the test (the tray, the tools' probe, the
// catalogue fetch) and handing in the folder chooser.
#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/app_shell.hpp"
#include "app/store/app_store.hpp"
#include "core/foundation/time.hpp"

class QWidget;

namespace orvane {

class ApplicationServices;
class MainView;
class MainWindow;
class SettingsStore;

struct AppGraphOptions {
    // The settings there are the process's settings.json when empty.
    AppShellOptions shell;
    // What neither the shell nor the notifications fill (the sessions'
    // inputs, the clock, the login capture).
    AppStoreServices store;
    // The folder picked for a new project; a directory dialog when empty.
    std::function<std::optional<std::string>(QWidget* parent)> chooseFolder;
    // The wall clock when empty.
    std::function<Date()> now;
    // The session bus the notifications go over; the process's when none.
    std::optional<QDBusConnection> bus;
};

class AppGraph {
public:
    explicit AppGraph(AppGraphOptions options = {});
    ~AppGraph();
    AppGraph(const AppGraph&) = delete;
    AppGraph& operator=(const AppGraph&) = delete;

    [[nodiscard]] SettingsStore& settings() { return *settings_; }
    [[nodiscard]] MainWindow& window() { return *window_; }
    [[nodiscard]] AppShell& shell() { return *shell_; }
    [[nodiscard]] AppStore& store();
    [[nodiscard]] MainView& root();

private:
    std::shared_ptr<SettingsStore> settings_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppShell> shell_;
    // Last, so it goes first: its sessions may still call the others.
    std::unique_ptr<ApplicationServices> services_;
};

}  // namespace orvane
