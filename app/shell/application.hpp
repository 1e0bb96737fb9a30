// Process-level set-up shared by the executable and the tests: application
// identity and a clean quit on SIGTERM or SIGINT (the session manager's way
// of asking), so that state is saved on the way out.
#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>

#include "app/store/app_store.hpp"

class QWidget;

namespace orvane {

class AppStore;
class NotificationClient;
class Notifier;
class SettingsStore;

void configureApplicationIdentity();
// Routes SIGTERM and SIGINT into the event loop as a normal quit. Call once,
// after the QApplication exists.
void installQuitOnSignals();
// What a signal does instead of QCoreApplication::quit() (the quit
// controller's quit without asking); empty restores the plain quit.
void setSignalQuitHandler(std::function<void()> handler);
// The long-lived services of the application: the desktop notifications and
// the one store, reading the user's settings, wired together and to the main
// window (raised for a notification's click, closed by the close command with
// nothing selected). On quit the store saves and ends every session.
class ApplicationServices {
public:
    // The settings are borrowed and outlive the services. `base` holds what
    // the application shell answers for the store (the window raised and
    // closed, the answer to a quit that waited); a hook left empty there is
    // filled here. The notifications go over `bus`.
    ApplicationServices(QWidget& mainWindow, SettingsStore& settings, AppStoreServices base = {},
                        QDBusConnection bus = QDBusConnection::sessionBus());
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    [[nodiscard]] AppStore& store() { return *store_; }
    [[nodiscard]] Notifier& notifier() { return *notifier_; }

private:
    std::unique_ptr<NotificationClient> notificationClient_;
    std::unique_ptr<Notifier> notifier_;
    // Last, so it goes first: its sessions may still call the others.
    std::unique_ptr<AppStore> store_;
};

}  // namespace orvane
