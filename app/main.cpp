#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

#include "app/platform/activation_token.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/app_environment.hpp"
#include "app/platform/files.hpp"
#include "app/platform/instance_lock.hpp"
#include "app/platform/settings_store.hpp"
#include "app/shell/app_graph.hpp"
#include "app/shell/application.hpp"
#include "app/shell/diag_watcher.hpp"
#include "app/shell/install_guard.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quit_controller.hpp"
#include "app/shell/single_instance.hpp"
#include "app/shell/window_chrome.hpp"
#include "core/l10n/l10n.hpp"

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

    // The process's surroundings, read once; everything below takes them from here.
    orvane::AppEnvironment environment = orvane::readAppEnvironment();

    // Whatever the bus said (no bus, a first instance too busy to answer),
    // one process at a time owns the data folder and its sessions.
    const auto lock = orvane::InstanceLock::acquire(environment.dataFolder);
    if (lock.outcome() == orvane::InstanceLock::Outcome::heldElsewhere) {
        const std::string title = orvane::L10n::t("instance.alreadyRunning");
        const std::string info = orvane::L10n::t("instance.alreadyRunningInfo");
        std::fprintf(stderr, "orvane: %s %s\n", title.c_str(), info.c_str());
        // Nobody would see a box on a platform without a screen.
        if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
            QGuiApplication::platformName() != QLatin1String("minimal")) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvane"), QString::fromStdString(title));
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(QString::fromStdString(info));
            box.exec();
        }
        return 1;
    }
    if (lock.outcome() == orvane::InstanceLock::Outcome::failed) {
        std::fprintf(stderr, "orvane: the data folder cannot be locked: %s\n", std::strerror(lock.error()));
    } else {
        // A save cut short by a kill leaves its temporary file; no other
        // instance is writing now, so every such file is stale.
        (void)orvane::removeStaleTemporaries(environment.dataFolder);
        (void)orvane::removeStaleTemporaries(environment.configFolder);
    }

    orvane::installQuitOnSignals();
    orvane::applyDarkAppearance(app);
    orvane::AppGraphOptions options;
    options.shell.settings =
        std::make_shared<orvane::SettingsStore>(orvane::SettingsStore::fileIn(environment.configFolder));
    environment.terminalFontFamily = orvane::terminalFontFamilyIn(*options.shell.settings);
    const auto surroundings = std::make_shared<const orvane::AppEnvironment>(std::move(environment));
    options.shell.environment = surroundings;
    orvane::AppGraph graph(std::move(options));
    orvane::AppShell& appShell = graph.shell();
    orvane::DiagWatcher::start(graph.window(), surroundings->processEnvironment);

    QObject::connect(&instance, &orvane::SingleInstance::activateRequested, &appShell,
                     [&appShell](const QString& token) {
                         const orvane::LentActivationToken lent(token);
                         appShell.activateWindow();
                     });
    // SIGTERM and SIGINT: saved on the way out, without asking.
    orvane::setSignalQuitHandler(
        [&appShell] { appShell.quitController().requestQuit(orvane::QuitController::Source::signal); });

    (void)orvane::InstallGuard::offerIfNeeded();
    graph.window().show();
    const int status = app.exec();
    orvane::setSignalQuitHandler({});
    return status;
}
