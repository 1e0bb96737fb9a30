// The sessions that a restart starts again: what the state file keeps of each
// live session (its kind, title, the command that continues it, its terminal's
// tint and font size, the pane it was shown in) and how that is taken from
// the store's sessions. The store hands in plain snapshots, so every rule
// here is decided over values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

namespace orvane {

// One saved session; the fields in the order of its keys in the file.
struct RestorableSession {
    SessionKind kind = SessionKind::shell;
    // The title the user gave the session (not the automatic one); may be empty.
    std::string title;
    // The resume command, else the session's own command; none: the kind's default.
    std::optional<std::string> command;
    std::optional<std::int64_t> tintIndex;
    double fontSize = 11.0;
    // Position among the sessions the project's panes showed, depth-first,
    // empty panes skipped; none when no pane showed it.
    std::optional<std::int64_t> visibleSlot;
    // The code an agent failed with; its pane comes back failed, showing the
    // command that continues it, and runs nothing until the user does.
    std::optional<std::int64_t> exitCode;

    bool operator==(const RestorableSession&) const = default;
};

// What the store knows of one session at the moment it saves.
struct SessionSnapshot {
    Uuid id;
    Uuid projectID;
    SessionKind kind = SessionKind::shell;
    SessionStatus status = SessionStatus::ready;
    std::string userTitle;
    // The command it was started with.
    std::optional<std::string> command;
    // The agent's own id of the conversation.
    std::optional<std::string> resumeID;
    std::optional<std::int64_t> tintIndex;
    double fontSize = 11.0;

    bool operator==(const SessionSnapshot&) const = default;
};

using RestorableMap = std::map<Uuid, std::vector<RestorableSession>>;

// ready, working, waiting and idle; done and failed are over.
[[nodiscard]] bool isLive(SessionStatus status);

// What a restart brings back: a live session, and an agent that failed (it
// crashed) while the command that continues it is known.
[[nodiscard]] bool isKept(const SessionSnapshot& session);

// The command that continues the session: an agent's resume command with the
// id in single quotes (none without an id, or with one that would be taken
// for an option or cut the line), none for a shell, a service's own command.
[[nodiscard]] std::optional<std::string> resumeCommand(const SessionSnapshot& session);

// `shown`: the session ids the project's panes show, depth-first.
[[nodiscard]] RestorableSession makeRestorable(const SessionSnapshot& session, std::span<const Uuid> shown);

// Per project, the kept sessions in store order; a project without any has no
// entry. `layouts` are the store's trees (a project without one shows nothing).
[[nodiscard]] RestorableMap restorableSessions(std::span<const Project> projects,
                                               const std::map<Uuid, PaneNode>& layouts,
                                               std::span<const SessionSnapshot> sessions);

}  // namespace orvane
