/*
 * Turns changes of sessions, quota windows and resumes into desktop notifications and routes the
 * user's clicks back. notifyStatus(), notifyQuota() and notifyResumed() check the user's switches
 * and the server, then go through deliver(), which files what was shown under the client's ticket.
 * Clicks and closings come back with that ticket: actionInvoked() looks the entry up and calls
 * onDecision or onReveal, and forget() drops it. statusTicket_ leads from a session to its latest
 * status ticket, which is how requestArrived() finds the notification that a late request belongs
 * to.
 */
#include "app/sessions/notifier.hpp"

#include <QApplication>
#include <QWidget>

#include "app/platform/activation_token.hpp"
#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

using namespace NotificationContent;

}  // namespace

Notifier::Notifier(SettingsStore& settings, NotificationClient& client, QObject* parent)
    : QObject(parent), settings_(settings), client_(client), now_([] { return now(); }) {
    connect(&client_, &NotificationClient::actionInvoked, this, &Notifier::actionInvoked);
    connect(&client_, &NotificationClient::closed, this, &Notifier::forget);
    connect(&client_, &NotificationClient::answered, this, [this](quint64 ticket, bool shown) {
        // Tickets of ordinary posts are not in this map, so their answers end here.
        const auto it = testAnswers_.find(ticket);
        if (it == testAnswers_.end()) return;
        // Moved out and erased before the call, so the handler runs once and may itself start
        // another test.
        const auto answered = std::move(it->second);
        testAnswers_.erase(it);
        answered(shown);
    });
}

Notifier::~Notifier() = default;

bool Notifier::available() const { return client_.available(); }
bool Notifier::checkAvailable() { return client_.checkAvailable(); }
bool Notifier::busConnected() const { return client_.busConnected(); }

bool Notifier::switchOn(const std::string& key) const {
    return settings_.boolValue(QString::fromStdString(key)).value_or(true);
}

void Notifier::requestAttention() {
    if (attention_) {
        attention_();
    } else if (mainWindow_) {
        // mainWindow_ is a QPointer: once the window is destroyed it reads as null and no alert is
        // tried.
        QApplication::alert(mainWindow_);
    }
}

void Notifier::notifyStatus(const StatusPost& post) {
    if (!switchOn(std::string(masterSwitchKey))) return;
    const auto kind = kindForStatus(post.status);
    if (!kind || !switchOn(settingKey(*kind))) return;
    if (!available()) {
        requestAttention();
        return;
    }
    if (onStatusPosted) onStatusPosted();
    auto text = statusText(L10n::language(), post.status, post.displayTitle, post.projectName, post.pendingRequest);
    if (!text) return;
    const bool waiting = kind == Kind::waiting;
    const Actions actions = actionsFor(kind, post.pendingRequest.has_value());
    Shown shown;
    shown.sessionID = post.sessionID;
    shown.waitID = post.waitID;
    shown.waiting = waiting;
    // Kept only with the buttons: actionInvoked() refuses a decision without it, and
    // requestArrived() takes its absence as the sign that a second post is needed.
    if (actions == Actions::decide) shown.request = post.pendingRequest;
    deliver(std::move(*text), statusIdentifier(post.sessionID), actions, std::move(shown));
}

void Notifier::requestArrived(const StatusPost& post) {
    if (!post.pendingRequest || post.status != SessionStatus::waiting) return;
    const auto ticket = statusTicket_.find(post.sessionID);
    if (ticket == statusTicket_.end()) return;
    const auto shown = shown_.find(ticket->second);
    // If wait 3 was posted without a request, a call with wait 3 and a request posts again and a
    // call with wait 4 does nothing. The new post stores its request, so later calls for wait 3
    // stop here.
    if (shown == shown_.end() || !shown->second.waiting || shown->second.waitID != post.waitID ||
        shown->second.request) {
        return;
    }
    notifyStatus(post);
}

void Notifier::notifyQuota(const QuotaWindow& window, int level) {
    if (!switchOn(std::string(masterSwitchKey)) || !switchOn(settingKey(Kind::quota))) return;
    if (!available()) {
        requestAttention();
        return;
    }
    deliver(quotaText(L10n::language(), window, level, now_()), quotaIdentifier(window, level), Actions::click, {});
}

void Notifier::notifyResumed(const std::string& title, const std::optional<std::string>& body) {
    if (!switchOn(std::string(masterSwitchKey)) || !switchOn(settingKey(Kind::quota))) return;
    // A resume that cannot be shown asks for no attention, unlike the status and quota posts.
    if (!available()) return;
    deliver(resumedText(L10n::language(), title, body), resumedIdentifier(Uuid::random()), Actions::click, {});
}

void Notifier::sendTest(std::function<void(bool reached)> answered) {
    if (!available()) {
        requestAttention();
        if (answered) answered(false);
        return;
    }
    const Text text = testText(L10n::language());
    const quint64 ticket =
        client_.post({testIdentifier(Uuid::random()), text.summary, text.body, Actions::click});
    // Ticket 0 means the client did not take the post, so no answer is waited for.
    if (ticket == 0) {
        if (answered) answered(false);
        return;
    }
    // An entry without a session: actionInvoked() ignores clicks on it and forget() just erases
    // it.
    shown_[ticket] = {};
    if (answered) testAnswers_[ticket] = std::move(answered);
}

void Notifier::clearDelivered(const Uuid& sessionID) {
    if (!available()) return;
    client_.close(statusIdentifier(sessionID));
}

void Notifier::deliver(Text text, std::string identifier, Actions actions, Shown shown) {
    const std::optional<Uuid> session = shown.sessionID;
    const quint64 ticket = client_.post({std::move(identifier), std::move(text.summary), std::move(text.body), actions});
    if (ticket == 0) return;
    shown_[ticket] = std::move(shown);
    // The session's older entry stays in shown_ until its own closing is reported.
    if (session) statusTicket_[*session] = ticket;
}

void Notifier::actionInvoked(quint64 ticket, const QString& action, const QString& token) {
    const auto it = shown_.find(ticket);
    if (it == shown_.end() || !it->second.sessionID) return;
    Shown& shown = it->second;
    const Uuid session = *shown.sessionID;
    const std::string key = action.toStdString();
    if (key == approveAction || key == denyAction) {
        // Only a notification that showed the request can answer it, and once.
        if (!shown.request || shown.decided) return;
        // Set before the handler runs, so a second click is refused. The request and wait id are
        // copied out because forget() may erase this entry while the handler is still using them.
        shown.decided = true;
        const auto decision = key == approveAction ? ApprovalPolicy::Decision::approve : ApprovalPolicy::Decision::deny;
        const ApprovalPolicy::Request request = *shown.request;
        const std::uint64_t waitID = shown.waitID;
        if (onDecision) onDecision(session, decision, waitID, request);
    } else if (key == defaultAction) {
        // A named object, since a temporary would end before onReveal runs.
        const LentActivationToken lent(token);
        if (onReveal) onReveal(session);
    }
}

void Notifier::forget(quint64 ticket) {
    const auto it = shown_.find(ticket);
    if (it == shown_.end()) return;
    if (it->second.sessionID) {
        const auto latest = statusTicket_.find(*it->second.sessionID);
        // Closing an older notification must not unlink the newer one: with ticket 7 followed by
        // 9, closing 7 leaves the session at 9.
        if (latest != statusTicket_.end() && latest->second == ticket) statusTicket_.erase(latest);
    }
    shown_.erase(it);
}

}  // namespace orvane
