#include "app/shell/quit_controller.hpp"

#include <QCoreApplication>
#include <QSessionManager>

namespace orvane {

QuitController::QuitController(QuitHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

std::size_t QuitController::liveCount() const { return hooks_.liveSessionCount ? hooks_.liveSessionCount() : 0; }

QuitController::Answer QuitController::quitNow() {
    quitting_ = true;
    emit quitRequested();
    if (hooks_.quitApplication) {
        hooks_.quitApplication();
    } else {
        QCoreApplication::quit();
    }
    return Answer::quitting;
}

QuitController::Answer QuitController::requestQuit(Source source) {
    if (quitting_) return Answer::quitting;
    // The session manager's or the user's signal: state is saved on the way
    // out, nobody is there to answer.
    if (source == Source::signal) return quitNow();
    if (hooks_.storeReady && !hooks_.storeReady()) return quitNow();
    const std::size_t live = liveCount();
    if (live == 0) return quitNow();
    // The sheet is up: the earlier request keeps waiting for it.
    if (hooks_.confirmingQuit && hooks_.confirmingQuit()) return Answer::refused;
    if (source == Source::user && hooks_.windowShown && hooks_.windowShown() && hooks_.beginAsking) {
        if (hooks_.raiseWindow) hooks_.raiseWindow();
        hooks_.beginAsking();
        return Answer::asking;
    }
    if (hooks_.confirmWithBox && hooks_.confirmWithBox(live)) return quitNow();
    return Answer::refused;
}

void QuitController::reply(bool quit) {
    if (quit) quitNow();
}

bool QuitController::allowLogout(bool interactionAllowed) {
    if (hooks_.save) hooks_.save();
    if (quitting_) return true;
    if (hooks_.storeReady && !hooks_.storeReady()) return true;
    const std::size_t live = liveCount();
    if (live == 0 || !interactionAllowed) return true;
    // The sheet waits on the event loop; the session manager wants its
    // answer now, so the box asks in its place.
    if (hooks_.confirmingQuit && hooks_.confirmingQuit()) return false;
    return hooks_.confirmWithBox && hooks_.confirmWithBox(live);
}

void QuitController::commitData(QSessionManager& manager) {
    const bool mayAsk = manager.allowsInteraction();
    const bool allowed = allowLogout(mayAsk);
    if (mayAsk) manager.release();
    if (!allowed) manager.cancel();
}

}  // namespace orvane
