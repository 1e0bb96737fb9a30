#include "app/shell/application.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "app/shell/app_store.hpp"

namespace orvane {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a handler; a full pipe already means "quit".
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void configureApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
}

void installQuitOnSignals() {
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

std::unique_ptr<AppStore> createAppStore(QWidget& mainWindow) {
    AppStoreServices services;
    QPointer<QWidget> window(&mainWindow);
    services.activateWindow = [window] {
        if (!window) return;
        window->show();
        window->raise();
        window->activateWindow();
    };
    services.closeWindow = [window] {
        if (window) window->close();
    };
    auto store = std::make_unique<AppStore>(std::move(services));
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, store.get(),
                     [s = store.get()] { s->prepareForTermination(); });
    return store;
}

}  // namespace orvane
