/*
 * Keeps the list of session controllers, listens to their signals and decides when a waiting
 * session is notified. add() builds a session through the hooks and connects it; its signals then
 * arrive in didChange() and needsAttention(). Both lead to notify(), which records the wait and
 * request in notified_ so that didChange() does not repeat the same pair.
 */
#include "app/store/session_roster.hpp"

#include <algorithm>

#include "app/sessions/session_controller.hpp"
#include "core/shell/restorable_session.hpp"

namespace orvane {

SessionRoster::SessionRoster(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

// Disconnects while the members still exist. The handlers use them, and Qt would cut the
// connections only in ~QObject, after they are gone.
SessionRoster::~SessionRoster() { detachAll(); }

SessionController* SessionRoster::withID(const Uuid& id) const {
    auto it = std::ranges::find_if(sessions_, [&](const SessionController* s) { return s->id() == id; });
    return it == sessions_.end() ? nullptr : *it;
}

std::vector<SessionController*> SessionRoster::live() const {
    std::vector<SessionController*> out;
    for (SessionController* s : sessions_) {
        if (isLive(s->status())) out.push_back(s);
    }
    return out;
}

int SessionRoster::attentionCount() const {
    return static_cast<int>(std::ranges::count_if(sessions_, [](const SessionController* s) { return s->needsAttention(); }));
}

std::vector<SessionController*> SessionRoster::ofProject(const Uuid& projectID) const {
    std::vector<SessionController*> out;
    for (SessionController* s : sessions_) {
        if (s->projectID() == projectID) out.push_back(s);
    }
    return out;
}

SessionController* SessionRoster::add(SessionRequest wanted) {
    // Replaces whatever inputs the caller set. The sessionInputs, makeSession and sessionHooks
    // hooks are called untested and must be set; clearDelivered, seenAlready and notify may be
    // empty.
    wanted.inputs = hooks_.sessionInputs();
    SessionController* session = hooks_.makeSession(std::move(wanted), this);
    session->setHooks(hooks_.sessionHooks());
    connect(session, &SessionController::changed, this, [this, session] { didChange(*session); });
    connect(session, &SessionController::attentionNeeded, this,
            [this](SessionController* s) { needsAttention(*s); });
    connect(session, &SessionController::waitAnsweredInTerminal, this, [this](const Uuid& id) {
        if (hooks_.clearDelivered) hooks_.clearDelivered(id);
    });
    sessions_.push_back(session);
    return session;
}

SessionController* SessionRoster::remove(const Uuid& sessionID) {
    SessionController* s = withID(sessionID);
    if (s == nullptr) return nullptr;
    detach(*s);
    std::erase(sessions_, s);
    notified_.erase(sessionID);
    // The session is not deleted here; the caller gets it unlisted and no longer connected to the
    // roster.
    return s;
}

void SessionRoster::detachAll() {
    for (SessionController* s : sessions_) detach(*s);
}

// The null signal and slot match all connections from this session to the roster; those to other
// receivers stay.
void SessionRoster::detach(SessionController& session) { QObject::disconnect(&session, nullptr, this, nullptr); }

void SessionRoster::didChange(SessionController& session) {
    emit sessionChanged(session.id());
    // Raised before revisionChanged, so its listeners read the new number.
    ++revision_;
    emit revisionChanged();
    // A request that arrives, or changes, after the wait was notified.
    if (session.status() == SessionStatus::waiting && session.needsAttention() && session.pendingRequest()) {
        const NotifiedWait now{session.waitID(), session.pendingRequest()};
        const auto it = notified_.find(session.id());
        // If request A was notified and B replaces it in the same wait, the pairs differ and B is
        // notified; another change with B still pending is not.
        if (it == notified_.end() || it->second != now) notify(session);
    }
}

void SessionRoster::needsAttention(SessionController& session) {
    if (hooks_.seenAlready && hooks_.seenAlready(session)) {
        session.acknowledgeAttention();
        return;
    }
    notify(session);
}

void SessionRoster::notify(const SessionController& session) {
    // Recorded before the hook runs, so a change signalled from inside the hook finds the pair and
    // does not notify again.
    notified_[session.id()] = {session.waitID(), session.pendingRequest()};
    if (hooks_.notify) hooks_.notify(session);
}

}  // namespace orvane
