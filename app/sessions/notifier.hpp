// The application's desktop notifications: a session that waits, went idle,
// finished or crashed, a quota window crossing 75 % or 90 %, a session
// resumed after a usage limit, and the settings screen's test. A waiting
// session's notification carries Approve and Deny while its request is
// known; clicking a session's notification reveals the session.
//
// It takes plain values, never a session object: the caller says what the
// session is (id, status, titles, pending request, wait id). The user's
// switches ("notif.enabled", "notif.type.<kind>") are read from the settings
// at every post; an absent key, or one that holds no Boolean, counts as on.
// Without a notification server, status, quota and test posts ask for the
// user's attention on the main window instead.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_status.hpp"
#include "core/sessions/notification_content.hpp"

class QWidget;

namespace orvane {

class NotificationClient;
class SettingsStore;

class Notifier : public QObject {
    Q_OBJECT
public:
    // The switches, each under "notif.type." + its name.
    using Kind = NotificationContent::Kind;

    // What a status notification is about, as the session reports it.
    struct StatusPost {
        Uuid sessionID;
        SessionStatus status = SessionStatus::ready;
        std::string displayTitle;
        std::string projectName;  // empty without a project
        std::optional<ApprovalPolicy::Request> pendingRequest;
        // The wait this status belongs to; a decision carries it back.
        std::uint64_t waitID = 0;
    };

    using DecisionHandler = std::function<void(const Uuid& sessionID, ApprovalPolicy::Decision decision,
                                               std::uint64_t waitID, const ApprovalPolicy::Request& request)>;
    using RevealHandler = std::function<void(const Uuid& sessionID)>;

    // Both are borrowed and must outlive the notifier. `available()` is the
    // client's, as it last checked.
    Notifier(SettingsStore& settings, NotificationClient& client, QObject* parent = nullptr);
    ~Notifier() override;

    [[nodiscard]] bool available() const;
    // Asks the bus again whether a notification server is there.
    bool checkAvailable();
    [[nodiscard]] bool busConnected() const;

    // Approve or Deny on a notification: the session, the decision, and the
    // wait and request the notification showed. At most once per notification.
    DecisionHandler onDecision;
    // A click on a session's notification. While it runs, the activation
    // token the server lent for the click is in XDG_ACTIVATION_TOKEN and
    // DESKTOP_STARTUP_ID, where the platform takes it to raise a window.
    RevealHandler onReveal;
    // A status notification goes to the server (the usage counters count it).
    std::function<void()> onStatusPosted;

    // The window that asks for attention when no server is there.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    // Replaces the attention request (QApplication::alert on the main window).
    void setAttentionHandler(std::function<void()> handler) { attention_ = std::move(handler); }
    void setClock(std::function<Date()> now) { now_ = std::move(now); }

    // The status's notification; ready and working post nothing.
    void notifyStatus(const StatusPost& post);
    // The request of a wait arrived after its notification went out without
    // one: posts again, replacing it with one that has the buttons. Does
    // nothing when that notification is gone, belongs to another wait or has
    // its request already, so a caller may pass every change of a session.
    void requestArrived(const StatusPost& post);
    void notifyQuota(const QuotaWindow& window, int level);
    void notifyResumed(const std::string& title, const std::optional<std::string>& body = std::nullopt);
    // Ignores every switch. `answered` hears, once, whether the server took
    // the notification (it returned an id); without a server it hears false
    // at once, after the attention request.
    void sendTest(std::function<void(bool reached)> answered = {});
    // Closes the session's notification (the user answered in the terminal).
    void clearDelivered(const Uuid& sessionID);

private:
    struct Shown {
        std::optional<Uuid> sessionID;
        std::uint64_t waitID = 0;
        bool waiting = false;
        std::optional<ApprovalPolicy::Request> request;  // only when Approve and Deny were offered
        bool decided = false;
    };

    [[nodiscard]] bool switchOn(const std::string& key) const;
    void requestAttention();
    void deliver(NotificationContent::Text text, std::string identifier, NotificationContent::Actions actions,
              Shown shown);
    void actionInvoked(quint64 ticket, const QString& action, const QString& token);
    void forget(quint64 ticket);

    SettingsStore& settings_;
    NotificationClient& client_;
    QPointer<QWidget> mainWindow_;
    std::function<void()> attention_;
    std::function<Date()> now_;
    std::map<quint64, Shown> shown_;           // by the client's ticket
    std::map<Uuid, quint64> statusTicket_;     // the session's latest status notification
    std::map<quint64, std::function<void(bool)>> testAnswers_;
};

}  // namespace orvane
