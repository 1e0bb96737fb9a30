/*
 * Keeps one entry per identifier and moves each post through it: queued, in flight, shown, gone.
 * post() stores the newest post and flush() sends it once the capabilities are known and no
 * earlier post of that identifier awaits its answer. received() records the server's id, through
 * which later signals find their way back to an entry and its ticket. A generation number, raised
 * when the service changes hands, marks answers that come too late. Client signals are emitted
 * after the state is settled, because a slot may call post() or close() again.
 */
#include "app/platform/notification_client.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

QString service() { return QString::fromLatin1(NotificationClient::serviceName); }
QString path() { return QString::fromLatin1(NotificationClient::objectPath); }
QString interface() { return QString::fromLatin1(NotificationClient::interfaceName); }

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

NotificationClient::NotificationClient(QDBusConnection connection, QString appName, QString desktopEntry,
                                       QObject* parent)
    : QObject(parent), connection_(std::move(connection)), appName_(std::move(appName)),
      desktopEntry_(std::move(desktopEntry)) {
    // Without a bus there are no signal hookups and no watcher, and available_ stays false, so
    // post() returns 0.
    if (!connection_.isConnected()) return;
    checkAvailable();

    // Naming the service makes QtDBus take these signals from its current
    // owner only.
    connection_.connect(service(), path(), interface(), QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(service(), path(), interface(), QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
    connection_.connect(service(), path(), interface(), QStringLiteral("ActivationToken"), this,
                        SLOT(onActivationToken(uint, QString)));
    watcher_ = new QDBusServiceWatcher(service(), connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { ownerChanged(); });
}

NotificationClient::~NotificationClient() {
    if (!connection_.isConnected()) return;
    // These arguments repeat the constructor's, since QtDBus finds a hookup by matching them;
    // change both together.
    connection_.disconnect(service(), path(), interface(), QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString)));
    connection_.disconnect(service(), path(), interface(), QStringLiteral("NotificationClosed"), this,
                           SLOT(onNotificationClosed(uint, uint)));
    connection_.disconnect(service(), path(), interface(), QStringLiteral("ActivationToken"), this,
                           SLOT(onActivationToken(uint, QString)));
}

// A running server is enough; otherwise the name must be one the bus can start on demand. An
// invalid reply counts as a no.
bool NotificationClient::checkAvailable() {
    available_ = false;
    QDBusConnectionInterface* bus = connection_.isConnected() ? connection_.interface() : nullptr;
    if (bus == nullptr) return false;
    const QDBusReply<bool> owned = bus->isServiceRegistered(service());
    available_ = owned.isValid() && owned.value();
    if (!available_) {
        const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
        available_ = activatable.isValid() && activatable.value().contains(service());
    }
    return available_;
}

quint64 NotificationClient::post(Post post) {
    if (!available_) return 0;
    const quint64 ticket = nextTicket_++;
    // Copied before the post is moved into the entry, as flush() still needs it.
    const std::string identifier = post.identifier;
    Entry& entry = entries_[identifier];
    std::optional<quint64> superseded;
    // Only an unsent post is superseded here. With ticket 1 in flight and 2 queued, a post with
    // ticket 3 takes the place of 2, which is reported as not shown and closed before 3 is
    // returned; 1 goes on to its answer.
    if (entry.queued) superseded = entry.queuedTicket;
    entry.queued = std::move(post);
    entry.queuedTicket = ticket;
    // A newer post cancels a close still waiting for the reply, or the identifier would be closed
    // although something new was asked for.
    entry.closeAfterReply = false;
    flush(identifier);
    if (superseded) {
        emit answered(*superseded, false);
        emit closed(*superseded);
    }
    return ticket;
}

// Handles up to three posts of one identifier: the queued one is dropped, the shown one is closed
// at the server, and the one in flight is marked, because its id is not known until the reply.
void NotificationClient::close(const std::string& identifier) {
    auto it = entries_.find(identifier);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    std::vector<quint64> gone;
    std::optional<quint64> unsent;
    if (entry.queued) {
        unsent = entry.queuedTicket;
        gone.push_back(entry.queuedTicket);
        entry.queued.reset();
    }
    if (entry.serverId != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(),
                                                           QStringLiteral("CloseNotification"));
        call << entry.serverId;
        connection_.send(call);
        gone.push_back(entry.shownTicket);
        // This clears the id and ticket, so both are used first. Unmapping the id also means the
        // server's own NotificationClosed for it finds nothing and closed is not emitted twice.
        forgetShown(entry);
    }
    if (entry.inFlight) entry.closeAfterReply = true;
    eraseIfIdle(identifier);
    if (unsent) emit answered(*unsent, false);
    for (quint64 ticket : gone) emit closed(ticket);
}

void NotificationClient::requestCapabilities() {
    // Posts that arrive while the question is open share the one call; only ownerChanged() allows
    // another.
    if (capabilitiesRequested_) return;
    capabilitiesRequested_ = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    const quint64 generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // ownerChanged() has already cleared the request flag, so the new owner can have been
        // asked in the meantime; storing this answer would mix up the two servers.
        if (generation != generation_) return;  // asked of a server that has gone
        const QDBusPendingReply<QStringList> reply = *watcher;
        // An error leaves both flags false but still sets capabilities_, so waiting posts go out
        // in the plainest form instead of waiting forever.
        Capabilities caps;
        if (reply.isValid()) {
            const QStringList names = reply.value();
            caps.actions = names.contains(QStringLiteral("actions"));
            caps.bodyMarkup = names.contains(QStringLiteral("body-markup"));
        }
        capabilities_ = caps;
        std::vector<std::string> waiting;
        for (const auto& [identifier, entry] : entries_) {
            if (entry.queued) waiting.push_back(identifier);
        }
        for (const auto& identifier : waiting) flush(identifier);
    });
}

// May be called at any time: it does nothing without a queued post or while one is in flight.
// received() calls it again after each answer, which keeps the posts of one identifier in order.
void NotificationClient::flush(const std::string& identifier) {
    auto it = entries_.find(identifier);
    if (it == entries_.end() || !it->second.queued || it->second.inFlight) return;
    if (!capabilities_) {
        requestCapabilities();
        return;
    }
    Post post = std::move(*it->second.queued);
    it->second.queued.reset();
    send(identifier, std::move(post), it->second.queuedTicket);
}

void NotificationClient::send(const std::string& identifier, Post post, quint64 ticket) {
    Entry& entry = entries_[identifier];
    const bool markup = capabilities_ && capabilities_->bodyMarkup;
    const bool actions = capabilities_ && capabilities_->actions;

    QStringList actionList;
    for (const auto& s : NotificationContent::actionList(post.actions, actions, L10n::language())) {
        actionList << fromUtf8(s);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);

    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("Notify"));
    // The second argument is the id to replace, with 0 asking for a new notification; the closing
    // -1 leaves the display time to the server. Markup is considered for the body only, never for
    // the summary.
    call << appName_ << entry.serverId << QString() << fromUtf8(NotificationContent::plainText(post.summary, false))
         << fromUtf8(NotificationContent::plainText(post.body, markup)) << actionList << hints << qint32{-1};
    entry.inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    const quint64 generation = generation_;
    // The ticket is captured by value because a newer post can overwrite queuedTicket before the
    // reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, identifier, ticket, generation] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        received(identifier, ticket, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt, generation);
    });
}

void NotificationClient::received(const std::string& identifier, quint64 ticket, std::optional<uint> id,
                                  quint64 generation) {
    Entry& entry = entries_[identifier];
    entry.inFlight = false;
    std::vector<quint64> gone;
    // An answer counts only if its server still owns the name: a post sent in generation 0 and
    // answered in generation 1 is treated as never shown, since its id means nothing to the new
    // owner.
    const bool shown = id && *id != 0 && generation == generation_;
    if (shown) {
        // The server may answer a replacement with a new id. If 7 was shown and 9 comes back, 7 is
        // unmapped, so late signals for it are ignored.
        if (entry.serverId != 0 && entry.serverId != *id) {
            identifierOf_.erase(entry.serverId);
            activationTokens_.erase(entry.serverId);
        }
        // The replaced post is reported closed even when the server reuses the id, because tickets
        // name posts, not ids.
        if (entry.shownTicket != 0 && entry.shownTicket != ticket) gone.push_back(entry.shownTicket);
        entry.serverId = *id;
        entry.shownTicket = ticket;
        identifierOf_[*id] = identifier;
        if (entry.closeAfterReply) {
            entry.closeAfterReply = false;
            QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(),
                                                               QStringLiteral("CloseNotification"));
            call << entry.serverId;
            connection_.send(call);
            gone.push_back(ticket);
            forgetShown(entry);
        }
    } else {
        // Never shown (an error, or an answer of a server that has gone); what
        // was shown before stays as it is.
        entry.closeAfterReply = false;
        gone.push_back(ticket);
    }
    // Flushing comes before the idle check, so an entry with a follow-up post is kept.
    flush(identifier);
    eraseIfIdle(identifier);
    emit answered(ticket, shown);
    for (quint64 t : gone) emit closed(t);
}

void NotificationClient::forgetShown(Entry& entry) {
    identifierOf_.erase(entry.serverId);
    activationTokens_.erase(entry.serverId);
    entry.serverId = 0;
    entry.shownTicket = 0;
}

void NotificationClient::eraseIfIdle(const std::string& identifier) {
    auto it = entries_.find(identifier);
    if (it == entries_.end()) return;
    const Entry& e = it->second;
    // An entry in flight must stay, as received() reads its closeAfterReply mark.
    if (!e.queued && !e.inFlight && e.serverId == 0) entries_.erase(it);
}

void NotificationClient::ownerChanged() {
    // The new owner knows none of the old ids, and may offer other capabilities.
    ++generation_;
    capabilities_.reset();
    capabilitiesRequested_ = false;
    std::vector<quint64> gone;
    // The identifiers are copied because eraseIfIdle() removes entries from the map being walked.
    std::vector<std::string> identifiers;
    for (auto& [identifier, entry] : entries_) {
        if (entry.serverId != 0) gone.push_back(entry.shownTicket);
        entry.serverId = 0;
        entry.shownTicket = 0;
        identifiers.push_back(identifier);
    }
    identifierOf_.clear();
    activationTokens_.clear();
    for (const auto& identifier : identifiers) {
        // Queued posts survive the change: the first flush asks the new owner for its
        // capabilities, and the posts follow its answer.
        flush(identifier);
        eraseIfIdle(identifier);
    }
    for (quint64 t : gone) emit closed(t);
}

void NotificationClient::onActionInvoked(uint id, const QString& action) {
    const auto it = identifierOf_.find(id);
    if (it == identifierOf_.end()) return;
    const quint64 ticket = entries_[it->second].shownTicket;
    QString token;
    if (auto t = activationTokens_.find(id); t != activationTokens_.end()) {
        token = t->second;
        // A token serves one action; a second action on the same id gets an empty one unless the
        // server sends another.
        activationTokens_.erase(t);
    }
    emit actionInvoked(ticket, action, token);
}

void NotificationClient::onNotificationClosed(uint id, uint /*reason*/) {
    const auto it = identifierOf_.find(id);
    if (it == identifierOf_.end()) return;
    // A copy is needed, since forgetShown() erases the map element that holds this string.
    const std::string identifier = it->second;
    Entry& entry = entries_[identifier];
    const quint64 ticket = entry.shownTicket;
    forgetShown(entry);
    eraseIfIdle(identifier);
    emit closed(ticket);
}

void NotificationClient::onActivationToken(uint id, const QString& token) {
    // Tokens for unmapped ids are dropped, so the map holds nothing that forgetShown() would not
    // clear.
    if (identifierOf_.contains(id)) activationTokens_[id] = token;
}

}  // namespace orvane
