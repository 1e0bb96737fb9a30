#include <QApplication>
#include <QDir>

#include <memory>

#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/application.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quit_controller.hpp"
#include "app/shell/single_instance.hpp"
#include "app/shell/window_chrome.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "app/workspace/terminal_theme.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::configureApplicationIdentity();

    // A second start hands over to the first and leaves.
    orvane::SingleInstance instance;
    if (instance.start() == orvane::SingleInstance::Role::activated) return 0;

    orvane::installQuitOnSignals();
    orvane::applyDarkAppearance(app);
    auto settings = std::make_shared<orvane::SettingsStore>();
    orvane::setTerminalFontSetting(orvane::terminalFontSetting(*settings));

    // Until the sidebar exists, a window without a selected project shows
    // one shell in the home folder.
    orvane::SessionController shell(orvane::Uuid::random(), QDir::homePath().toStdString(), orvane::SessionKind::shell,
                                    std::nullopt, "", orvane::currentSessionInputs());
    orvane::MainWindow window;
    auto* terminal = new orvane::TerminalHostView(shell);
    window.setContent(terminal);

    orvane::AppShellOptions options;
    options.settings = settings;
    orvane::AppShell appShell(window, options);
    orvane::AppStoreServices storeServices;
    appShell.addStoreServices(storeServices);
    // The store restores the saved sessions.
    orvane::ApplicationServices services(window, *settings, std::move(storeServices));
    appShell.attach(services.store());
    appShell.setNotifier(&services.notifier());
    window.showWorkspaces(services.store(), terminal);

    QObject::connect(&instance, &orvane::SingleInstance::activateRequested, &appShell,
                     [&appShell] { appShell.activateWindow(); });
    // SIGTERM and SIGINT: saved on the way out, without asking.
    orvane::setSignalQuitHandler(
        [&appShell] { appShell.quitController().requestQuit(orvane::QuitController::Source::signal); });

    shell.start();
    window.show();
    terminal->setFocused(true);
    const int status = app.exec();
    orvane::setSignalQuitHandler({});
    appShell.detach();
    return status;
}
