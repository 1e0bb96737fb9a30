// The live sessions, in the order they were started, whatever their status,
// until closed: makes each (children of the roster), hands it its hooks,
// follows its changes, decides when its wait is to be notified, and counts
// every change of any session for the remote control.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/sessions/session_hooks.hpp"
#include "app/sessions/session_inputs.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"

namespace orvane {

class SessionController;

// What a new session is made of.
struct SessionRequest {
    Uuid projectID;
    // An absolute folder.
    std::string workingDirectory;
    SessionKind kind = SessionKind::shell;
    std::optional<std::string> command;
    std::string title;
    SessionInputs inputs;
};

class SessionRoster : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Makes a session, not started yet, as a child of `parent`.
        std::function<SessionController*(SessionRequest wanted, QObject* parent)> makeSession;
        std::function<SessionInputs()> sessionInputs;
        // The hooks every new session gets.
        std::function<SessionHooks()> sessionHooks;
        // The user sees the session already (selected, application active):
        // its attention is acknowledged, not notified.
        std::function<bool(const SessionController& session)> seenAlready;
        // Posts the session's status notification.
        std::function<void(const SessionController& session)> notify;
        // The session's wait was answered in its terminal.
        std::function<void(const Uuid& sessionID)> clearDelivered;
    };

    explicit SessionRoster(Hooks hooks, QObject* parent = nullptr);
    // The sessions are children; none may call back into a roster half gone.
    ~SessionRoster() override;

    [[nodiscard]] const std::vector<SessionController*>& all() const { return sessions_; }
    [[nodiscard]] SessionController* withID(const Uuid& id) const;
    // Ready, working, waiting or idle, in roster order.
    [[nodiscard]] std::vector<SessionController*> live() const;
    [[nodiscard]] int attentionCount() const;
    [[nodiscard]] std::vector<SessionController*> ofProject(const Uuid& projectID) const;
    // Rises by one with every change of any session.
    [[nodiscard]] std::int64_t revision() const { return revision_; }

    // Creates, connects and appends the session; runs nothing yet.
    SessionController* add(SessionRequest wanted);
    // Stops following the session and drops it; the caller ends it. Null for
    // an id the roster does not hold.
    SessionController* remove(const Uuid& sessionID);
    // Stops following every session (quitting ends them unannounced).
    void detachAll();
    // Sends sessionChanged: the session was started, restored or closed.
    void announce(const Uuid& sessionID) { emit sessionChanged(sessionID); }

signals:
    // One session's own state changed, or it was started, restored or closed.
    void sessionChanged(const orvane::Uuid& sessionID);
    // The revision rose.
    void revisionChanged();

private:
    struct NotifiedWait {
        std::uint64_t waitID = 0;
        std::optional<ApprovalPolicy::Request> request;
        bool operator==(const NotifiedWait&) const = default;
    };

    void detach(SessionController& session);
    void didChange(SessionController& session);
    void needsAttention(SessionController& session);
    void notify(const SessionController& session);

    Hooks hooks_;
    std::vector<SessionController*> sessions_;
    std::int64_t revision_ = 0;
    // The wait and request each session's latest notification showed, so a
    // request that appears or changes later is posted again.
    std::map<Uuid, NotifiedWait> notified_;
};

}  // namespace orvane
