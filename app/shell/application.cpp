/*
 * Gives the process its Qt identity, turns SIGTERM and SIGINT into a quit run by the event loop,
 * and builds the store together with the notification objects it talks to. A signal travels as one
 * byte through a pipe: the handler writes it, and a socket notifier reads it in the event loop and
 * runs the quit. The services are wired both ways: the store's hooks call the notifier, and the
 * notifier's callbacks reach the store through guarded pointers. Signal set-up and the services
 * both use the application instance, so it has to exist first.
 */
#include "app/shell/application.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "app/platform/application_identity.hpp"
#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "app/sessions/notifier.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/remote_providers.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/orvane_mark.hpp"
#include "app/store/usage_recorders.hpp"

namespace orvane {
namespace {

// Read end at 0, write end at 1. The -1 marks a pipe not made yet, which is how
// installQuitOnSignals knows a repeated call.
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
    // The id is what launchers, docks and the notification server know the
    // program by (X11's window class, Wayland's app id); people see the name.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationID()));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion()));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationID()));
    QGuiApplication::setWindowIcon(orvaneMarkIcon());
}

void setSignalQuitHandler(std::function<void()> handler) { signalQuitHandler() = std::move(handler); }

// The order is pipe, reader, then signal handlers, so onSignal cannot run while the write end is
// still -1. If the pipe cannot be made, the signals keep the disposition they had.
void installQuitOnSignals() {
    if (signalPipe[0] >= 0) return;
    // Neither end blocks: the handler cannot hang on a full pipe, and the draining loop stops when
    // nothing is left. Child programs do not inherit the ends.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        // Emptying the pipe joins signals that arrived together into one quit: 20 waiting bytes
        // take reads of 16 and 4, and the next read returns -1.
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

ApplicationServices::ApplicationServices(QWidget& mainWindow, SettingsStore& settings, AppStoreServices base,
                                         QDBusConnection bus)
    : notificationClient_(std::make_unique<NotificationClient>(std::move(bus))),
      notifier_(std::make_unique<Notifier>(settings, *notificationClient_)) {
    notifier_->setMainWindow(&mainWindow);
    notifier_->onStatusPosted = [] { UsageRecorders::recordFeatureUse("notification"); };
    AppStoreServices services = std::move(base);
    QPointer<QWidget> window(&mainWindow);
    // A hook the shell supplied is kept. The guarded window pointer turns the default hooks into
    // no-ops once the window is gone.
    if (!services.activateWindow) {
        services.activateWindow = [window] {
            if (!window) return;
            window->show();
            window->raise();
            window->activateWindow();
        };
    }
    if (!services.closeWindow) {
        services.closeWindow = [window] {
            if (window) window->close();
        };
    }
    // From here on the hooks replace whatever `base` held. They borrow the settings and the
    // notifier, so both must live as long as the store can call them.
    services.boolSetting = [&settings](const QString& key) { return settings.boolValue(key); };
    services.setBoolSetting = [&settings](const QString& key, bool value) { settings.setValue(key, value); };
    services.notifyStatus = [notifier = notifier_.get()](const SessionController& session, const Project* project) {
        Notifier::StatusPost post;
        post.sessionID = session.id();
        post.status = session.status();
        post.displayTitle = session.displayTitle();
        if (project != nullptr) post.projectName = project->name;
        post.pendingRequest = session.pendingRequest();
        post.waitID = session.waitID();
        notifier->notifyStatus(post);
    };
    services.clearDelivered = [notifier = notifier_.get()](const Uuid& sessionID) { notifier->clearDelivered(sessionID); };
    services.notifyResumed = [notifier = notifier_.get()](const std::string& title) { notifier->notifyResumed(title); };
    store_ = std::make_unique<AppStore>(std::move(services));
    QPointer<AppStore> store(store_.get());
    // Set after the store is built, since the callbacks need a pointer to it.
    notifier_->onDecision = [store](const Uuid& sessionID, ApprovalPolicy::Decision decision, std::uint64_t waitID,
                                    const ApprovalPolicy::Request& request) {
        if (store) store->answerNotificationDecision(sessionID, decision, waitID, request);
    };
    notifier_->onReveal = [store](const Uuid& sessionID) {
        if (store) store->revealFromNotification(sessionID);
    };
    // Last of the callbacks: the phone remote's snapshot, commands and feed.
    RemoteProviders::install(*store_, RemoteServer::shared());
    // The store is also the connection's context object, so the raw pointer is not used after the
    // store is destroyed.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, store_.get(),
                     [s = store_.get()] { s->prepareForTermination(); });
}

// The store goes while the notifier still exists, because its hooks hold the notifier's raw
// pointer. The callbacks into the store are dropped after that.
ApplicationServices::~ApplicationServices() {
    store_.reset();
    notifier_->onDecision = nullptr;
    notifier_->onReveal = nullptr;
}

}  // namespace orvane
