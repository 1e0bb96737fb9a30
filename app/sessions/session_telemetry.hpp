// Follows an agent session's transcript file: binds the session to the file
// the agent writes (by the resume id in its command, else by birth time),
// or, where the agent was started on a conversation id we chose, by that
// name alone; a file another waiting session could own is left alone),
// moves to the agent's new file after a Claude /clear or a new Codex rollout
// and back when the old one grows, and reads the end of the bound file when
// it changed. Standard library and POSIX only, so it runs on a worker thread
// and is tested without an event loop.
//
// A telemetry is a plain value: the controller polls a copy on a worker and
// takes the copy back on the main thread. What the sessions of one store
// share, the set of claimed paths and the sessions still waiting for a file,
// is a TranscriptClaims behind one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"
#include "core/sessions/agent_status.hpp"

namespace orvane {

struct FileStamp {
    std::optional<Date> modified;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// The transcripts the sessions of one store claimed and the sessions still
// waiting for one. Any thread.
class TranscriptClaims {
public:
    TranscriptClaims();
    ~TranscriptClaims();
    TranscriptClaims(const TranscriptClaims&) = delete;
    TranscriptClaims& operator=(const TranscriptClaims&) = delete;

    // A copy, for tests and diagnostics.
    [[nodiscard]] std::set<std::string> claimedPaths() const;

    // The telemetries' own; complete only where they are made.
    struct State;
    [[nodiscard]] State& state() const { return *state_; }

private:
    std::unique_ptr<State> state_;
};

struct SessionTelemetry {
    SessionKind kind = SessionKind::claude;
    // The physical folder (realpath, no trailing "/"): the agents record that.
    std::string projectPath;
    Date startedAt;
    std::optional<std::string> resumeID;
    // The id Claude was started on: only the file of that name is bound.
    std::optional<std::string> conversationID;
    // $HOME, as the agents take it.
    std::string home;
    // This session's entry among those waiting for a file, shared by its
    // copies: withdrawn when it binds, at release(), or when the last copy
    // is gone.
    struct Enlistment {
        std::shared_ptr<TranscriptClaims> claims;
        std::uint64_t id = 0;
        ~Enlistment();
    };
    std::shared_ptr<const Enlistment> enlistment;
    // Shared with the other sessions it competes with for a file.
    std::shared_ptr<TranscriptClaims> claims;
    // The zone Codex names its day folders in: the user's.
    TimeZone zone = TimeZone::utc();

    std::optional<std::string> boundPath;
    // Stamp of the bound file when it was last read.
    std::optional<Date> lastModified;
    std::uint64_t lastSize = 0;
    // The file bound before a switch to a successor; it stays claimed.
    std::optional<std::string> abandonedPath;
    std::optional<Date> abandonedMtime;
    std::optional<Date> successorScanUntil;
    std::optional<Date> lastDirModified;
    // Claude's project folder once found (a long name needs a search).
    std::optional<std::string> claudeFolder;

    // A telemetry of a session started at `startedAt` in `projectPath`,
    // among the sessions of `claims` (a table of its own when none).
    [[nodiscard]] static SessionTelemetry make(SessionKind kind, const std::string& projectPath, Date startedAt,
                                               std::optional<std::string> resumeID, std::string home,
                                               TimeZone zone = TimeZone::utc(),
                                               std::optional<std::string> conversationID = std::nullopt,
                                               std::shared_ptr<TranscriptClaims> claims = nullptr);

    // Binds when unbound, follows successors and reads the bound file when
    // its date or size changed. Blocking file I/O: never on the main thread.
    // Nothing when there is nothing new.
    [[nodiscard]] std::optional<TranscriptReading> poll(Date now);
    // Gives up the bound and the abandoned path and its place among the
    // waiting sessions; once, when the session stops.
    void release() const;
    // Gives up what this copy holds beyond what `released` held and gave up
    // already: a poll that ends after its session stopped may have bound or
    // followed a file meanwhile, and must not free a path another session
    // has claimed since.
    void releaseBeyond(const SessionTelemetry& released) const;

    // Claude's folder for the project under ~/.claude/projects; nothing when
    // a long name's folder cannot be found yet.
    [[nodiscard]] std::optional<std::string> claudeProjectDirectory();
    // The kind's candidate transcripts in listing order, without birth times.
    [[nodiscard]] std::vector<std::string> candidateFiles(Date now);

    [[nodiscard]] static FileStamp fileStamp(const std::string& path);
    // Birth time (statx STATX_BTIME); nothing where the file system has none.
    [[nodiscard]] static std::optional<Date> birthTime(const std::string& path);
    // The lines of the file's last `maxBytes` bytes; the stamp of what was
    // read goes to `stamp` (no date and 0 when the file cannot be opened).
    [[nodiscard]] static std::vector<std::string> readTail(const std::string& path, std::size_t maxBytes,
                                                           FileStamp& stamp);
    [[nodiscard]] static std::vector<std::string> readHead(const std::string& path, std::size_t maxBytes);

private:
    [[nodiscard]] TranscriptClaims::State& table() const { return claims->state(); }
    bool bind(Date now);
    bool bindByConversationID();
    bool bindByResumeID(Date now);
    void claim(const std::string& path);
    [[nodiscard]] std::uint64_t contender() const { return enlistment ? enlistment->id : 0; }
    void reviveAbandonedIfGrown();
    bool switchToSuccessorIfAny(Date boundModified, Date now);
    std::optional<std::string> findSuccessor(Date boundModified, Date now);
    bool accepts(const std::string& path) const;
};

}  // namespace orvane
