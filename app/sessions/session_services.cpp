/*
 * Fills three session hooks with lambdas that ask the services when called, not when installed.
 */
#include "app/sessions/session_services.hpp"

#include <QPointer>
#include <QWidget>  // notifier.hpp assigns a QPointer<QWidget> inline

#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"

namespace orvane {

SessionHooks withServices(SessionHooks hooks, SettingsStore& settings, Notifier& notifier) {
    // QPointer turns null when its object is destroyed, so a hook kept longer than the service
    // finds null and not a dangling pointer.
    QPointer<SettingsStore> store(&settings);
    QPointer<Notifier> notify(&notifier);
    // Absent, or not a Boolean: on.
    hooks.autoResumeEnabled = [store] {
        return !store || store->boolValue(QString::fromLatin1(autoResumeKey)).value_or(true);
    };
    hooks.clearDelivered = [notify](const Uuid& id) {
        if (notify) notify->clearDelivered(id);
    };
    hooks.notifyResumed = [notify](const std::string& title) {
        if (notify) notify->notifyResumed(title);
    };
    return hooks;
}

}  // namespace orvane
