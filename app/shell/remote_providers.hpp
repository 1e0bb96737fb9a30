// The store's answers to the phone remote: the snapshot of every session and
// quota window, the commands the phone sends, and one session's feed (its
// conversation, or its terminal screen). What each holds and whether a
// command acts is decided in core/remote; this reads the store and the files
// and carries the decisions out. Everything runs on the main thread.
#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/sessions/session_telemetry.hpp"
#include "core/remote/remote_snapshot_rules.hpp"
#include "core/remote/remote_wire.hpp"

namespace orvane {

class AppStore;
class RemoteServer;
class SessionController;

class RemoteProviders : public QObject {
    Q_OBJECT
public:
    // A child of the store, so it goes with it.
    explicit RemoteProviders(AppStore& store);

    // Sets the server's three providers to new providers of the store. They
    // hold them weakly: once the store is gone the snapshot is empty at
    // revision 0, there is no feed and commands do nothing.
    static RemoteProviders* install(AppStore& store, RemoteServer& server);

    // Every session in the store's order, the quota windows that have not
    // reset, the store's revision.
    [[nodiscard]] RemoteSnapshot snapshot() const;
    // Dropped without a trace for an id that is no UUID or names no session,
    // and for a value the session does not offer; otherwise carried out and
    // the revision raised.
    void handle(const RemoteCommand& command);
    // None for an id that names no session. `raw`: the terminal's last rows
    // (none of a plain shell's); else the transcript's last entries, read
    // again only when the file's date or size changed.
    [[nodiscard]] std::optional<RemoteFeed> feed(const std::string& sessionID, bool raw);

private:
    struct FeedCache {
        FileStamp stamp;
        std::vector<RemoteFeedEntry> entries;
    };

    [[nodiscard]] SessionController* session(const std::string& idText) const;
    [[nodiscard]] RemoteSnapshotRules::SessionFacts facts(const SessionController& session) const;
    [[nodiscard]] std::vector<RemoteFeedEntry> entries(const SessionController& session);

    AppStore& store_;
    // By the session id's canonical text; only sessions the store holds.
    std::map<std::string, FeedCache> feedCache_;
};

}  // namespace orvane
