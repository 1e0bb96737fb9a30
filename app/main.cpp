#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/platform/activation_token.hpp"
#include "app/platform/application_identity.hpp"

#include "app/shell/app_graph.hpp"
#include "app/shell/application.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quit_controller.hpp"
#include "app/shell/single_instance.hpp"
#include "app/shell/window_chrome.hpp"

int main(int argc, char** argv) {
    // Answered before any window system is asked for, so it works anywhere.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Orvane %s\n", orvane::applicationVersion());
        return 0;
    }
    QApplication app(argc, argv);
    orvane::configureApplicationIdentity();

    // A second start hands over to the first and leaves.
    orvane::SingleInstance instance;
    if (instance.start() == orvane::SingleInstance::Role::activated) return 0;

    orvane::installQuitOnSignals();
    orvane::applyDarkAppearance(app);
    orvane::AppGraph graph;
    orvane::AppShell& appShell = graph.shell();

    QObject::connect(&instance, &orvane::SingleInstance::activateRequested, &appShell,
                     [&appShell](const QString& token) {
                         const orvane::LentActivationToken lent(token);
                         appShell.activateWindow();
                     });
    // SIGTERM and SIGINT: saved on the way out, without asking.
    orvane::setSignalQuitHandler(
        [&appShell] { appShell.quitController().requestQuit(orvane::QuitController::Source::signal); });

    graph.window().show();
    const int status = app.exec();
    orvane::setSignalQuitHandler({});
    return status;
}
