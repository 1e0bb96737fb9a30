#include "app/shell/application.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvane {
namespace {

int signalPipe[2] = {-1, -1};

std::function<void()>& signalQuitHandler() {
    static std::function<void()> handler;
    return handler;
}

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

void setSignalQuitHandler(std::function<void()> handler) { signalQuitHandler() = std::move(handler); }

void installQuitOnSignals() {
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        if (signalQuitHandler()) {
            signalQuitHandler()();
        } else {
            QCoreApplication::quit();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace orvane
