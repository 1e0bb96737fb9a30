/*
 * Builds the values the phone remote is sent and turns its commands into calls on a session.
 * Snapshots and commands both go through facts(), which flattens one session into plain data, so a
 * command is judged on the same fields that a snapshot shows. A command that is not dropped ends
 * by raising the store's revision, and snapshot() and feed() stamp their answers with that
 * revision. A feed that is not raw goes through entries(), which keeps the parsed transcript of
 * each session until the file's stamp changes.
 */
#include "app/shell/remote_providers.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <set>

#include "app/remote/remote_server.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "core/activity/usage/quota_windows.hpp"
#include "core/remote/remote_command_rules.hpp"
#include "core/remote/remote_feed_rules.hpp"

namespace orvane {

namespace {

// With no application object there is no main thread to compare with, so the check passes. Being a
// Q_ASSERT, it does nothing in builds that turn asserts off.
void assertMainThread() {
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace

RemoteProviders::RemoteProviders(AppStore& store) : QObject(&store), store_(store) {}

RemoteProviders* RemoteProviders::install(AppStore& store, RemoteServer& server) {
    auto* providers = new RemoteProviders(store);
    // The server keeps the lambdas below and may outlive the store. QPointer turns null when the
    // store deletes its child, so each lambda tests it before use.
    QPointer<RemoteProviders> weak(providers);
    server.snapshotProvider = [weak] {
        assertMainThread();
        if (weak) return weak->snapshot();
        RemoteSnapshot empty;
        empty.generatedAt = now();
        return empty;
    };
    server.commandHandler = [weak](const RemoteCommand& command) {
        assertMainThread();
        if (weak) weak->handle(command);
    };
    server.feedProvider = [weak](const std::string& session, bool raw) -> std::optional<RemoteFeed> {
        assertMainThread();
        if (!weak) return std::nullopt;
        return weak->feed(session, raw);
    };
    return providers;
}

// Gives null both for text that does not parse and for an id the store does not hold, so callers
// need one test.
SessionController* RemoteProviders::session(const std::string& idText) const {
    const auto id = Uuid::fromString(idText);
    return id ? store_.sessionWithID(*id) : nullptr;
}

RemoteSnapshotRules::SessionFacts RemoteProviders::facts(const SessionController& s) const {
    RemoteSnapshotRules::SessionFacts f;
    f.id = s.id();
    f.title = s.displayTitle();
    // A session without a project keeps f.project unset.
    if (const Project* p = store_.projectForSession(s))
        f.project = RemoteSnapshotRules::ProjectFacts{p->name, p->id, p->colorIndex};
    f.kind = s.kind();
    f.status = s.status();
    f.needsAttention = s.needsAttention();
    f.model = s.modelName();
    f.effort = s.effortLevel();
    f.permissionMode = s.permissionMode();
    // Only agents have a model list, and the agentModels service may be left empty; in both cases
    // configuredModels stays as constructed.
    if (isAgent(s.kind()) && store_.services().agentModels)
        f.configuredModels = store_.services().agentModels(s.kind());
    f.availableEfforts = s.typing().availableEfforts();
    f.permissionModeCycle = s.typing().permissionModeCycle();
    f.contextUsed = s.contextUsed();
    f.effectiveContextWindow = s.effectiveContextWindow();
    f.lastActivity = s.lastOutputAt();
    f.pendingRequest = s.pendingRequest();
    f.waitID = s.waitID();
    return f;
}

RemoteSnapshot RemoteProviders::snapshot() const {
    const Date at = store_.services().now();
    RemoteSnapshot out;
    out.revision = store_.remoteRevision();
    out.generatedAt = at;
    out.sessions.reserve(store_.sessions().size());
    for (const SessionController* s : store_.sessions())
        out.sessions.push_back(RemoteSnapshotRules::session(facts(*s)));
    // The service is optional. The same instant serves as generatedAt and as the cut for active
    // windows, so the two agree within one snapshot.
    if (store_.services().quotaWindows) {
        for (const QuotaWindow& w : activeWindows(store_.services().quotaWindows(), at))
            out.quotas.push_back(RemoteSnapshotRules::quota(w));
    }
    return out;
}

void RemoteProviders::handle(const RemoteCommand& command) {
    QPointer<SessionController> s = session(command.sessionID());
    if (!s) return;
    using A = RemoteCommandRules::Action::Case;
    // The facts are gathered anew when the command arrives, so it is judged on the session's
    // present state and not on what the phone last showed.
    const RemoteCommandRules::Action action = RemoteCommandRules::decide(command, facts(*s));
    switch (action.kind) {
        case A::drop: return;
        // Does nothing to the session, but unlike drop it still reaches the revision bump below.
        case A::refresh: break;
        case A::approve:
        case A::deny:
            // The wait and request the id was made of, which the session
            // checks once more (fresh, unanswered, still waiting).
            s->typing().answerApproval(
                action.kind == A::approve ? ApprovalPolicy::Decision::approve : ApprovalPolicy::Decision::deny,
                store_.services().now(), s->waitID(), *s->pendingRequest());
            break;
        case A::sendLine: s->typing().sendLine(action.argument); break;
        case A::interrupt: s->typing().sendInterrupt(); break;
        case A::setModel: s->typing().setModel(action.argument); break;
        case A::setEffort: s->typing().setEffort(action.argument); break;
        case A::setPermissionMode: s->typing().setPermissionMode(action.argument); break;
    }
    store_.bumpRemoteRevision();
}

std::optional<RemoteFeed> RemoteProviders::feed(const std::string& sessionID, bool raw) {
    SessionController* s = session(sessionID);
    if (s == nullptr) return std::nullopt;
    RemoteFeed out;
    out.session = sessionID;
    out.revision = store_.remoteRevision();
    if (raw) {
        if (RemoteFeedRules::servesScreen(s->kind()))
            out.screen = RemoteFeedRules::screenLines(s->visibleRows(static_cast<int>(RemoteFeedRules::screenRows)));
    } else {
        out.entries = entries(*s);
    }
    return out;
}

std::vector<RemoteFeedEntry> RemoteProviders::entries(const SessionController& s) {
    const auto path = s.transcriptPath();
    const auto provider = RemoteFeedRules::provider(s.kind());
    // Having no transcript, or a kind without a feed provider, is an empty conversation and not an
    // error; the cache is left alone.
    if (!path || !provider) return {};
    const std::string key = s.id().text();
    if (const auto it = feedCache_.find(key);
        it != feedCache_.end() && it->second.stamp == SessionTelemetry::fileStamp(*path)) {
        return it->second.entries;
    }
    FileStamp stamp;
    const std::vector<std::string> lines =
        SessionTelemetry::readTail(*path, RemoteFeedRules::transcriptTailBytes, stamp);
    std::vector<RemoteFeedEntry> read =
        RemoteFeedRules::entries(TranscriptFeed::entries(lines, *provider, RemoteFeedRules::entryLimit));
    // Entries of closed sessions are swept out here, on a fresh read, so a closed session's
    // entries can linger until some transcript is read again.
    std::set<std::string> existing;
    for (const SessionController* other : store_.sessions()) existing.insert(other->id().text());
    std::erase_if(feedCache_, [&](const auto& entry) { return !existing.contains(entry.first); });
    // The stamp of what was read: a write between the look and the read is
    // read again next time.
    feedCache_[key] = FeedCache{stamp, read};
    return read;
}

}  // namespace orvane
