/*
 * Reduces the store's sessions to the records that are saved, grouped by project.
 * restorableSessions drives the work: it reads the shown session ids off each project's layout,
 * filters with isKept and converts with makeRestorable. Both of these ask resumeCommand, so
 * whether a failed agent is kept and which command is saved for it follow one rule.
 */
#include "core/shell/restorable_session.hpp"

#include <algorithm>

#include "core/activity/history/history_search.hpp"

namespace orvane {

bool isLive(SessionStatus status) {
    using C = SessionStatus::Case;
    // Without a default case, a compiler that checks enum switches can point out a status added
    // later.
    switch (status.which()) {
        case C::ready:
        case C::working:
        case C::waiting:
        case C::idle: return true;
        case C::done:
        case C::failed: return false;
    }
    return false;
}

std::optional<std::string> resumeCommand(const SessionSnapshot& session) {
    using SessionHistory::Provider;
    auto agent = [&](Provider provider) -> std::optional<std::string> {
        if (!session.resumeID) return std::nullopt;
        // The history's rules: the id comes from a command line or a
        // transcript, and is typed into a shell.
        return SessionHistory::resumeCommand(provider, *session.resumeID);
    };
    switch (session.kind) {
        case SessionKind::claude: return agent(Provider::claude);
        case SessionKind::codex: return agent(Provider::codex);
        case SessionKind::gemini: return agent(Provider::gemini);
        case SessionKind::shell: return std::nullopt;
        case SessionKind::service: return session.command;
    }
    return std::nullopt;
}

bool isKept(const SessionSnapshot& session) {
    if (isLive(session.status)) return true;
    // The exit code is tested for presence, not value, so 0 would count too. An agent's starting
    // command does not help here: without a resume command a failed one is dropped.
    return isAgent(session.kind) && session.status.exitCode() && resumeCommand(session).has_value();
}

RestorableSession makeRestorable(const SessionSnapshot& session, std::span<const Uuid> shown) {
    RestorableSession out;
    out.kind = session.kind;
    out.title = session.userTitle;
    out.command = resumeCommand(session);
    // A live agent with no usable resume id, and a shell, fall back on the command they were
    // started with, which may itself be none.
    if (!out.command) out.command = session.command;
    out.tintIndex = session.tintIndex;
    out.fontSize = session.fontSize;
    if (const auto code = session.status.exitCode()) out.exitCode = *code;
    // With shown ids A, B, C, session B gets slot 1; an id not among them leaves the slot unset.
    if (auto it = std::find(shown.begin(), shown.end(), session.id); it != shown.end())
        out.visibleSlot = static_cast<std::int64_t>(it - shown.begin());
    return out;
}

RestorableMap restorableSessions(std::span<const Project> projects, const std::map<Uuid, PaneNode>& layouts,
                                 std::span<const SessionSnapshot> sessions) {
    RestorableMap out;
    for (const auto& project : projects) {
        // A project listed twice is saved once.
        if (out.contains(project.id)) continue;
        // Stays empty for a project without a layout, so its sessions are saved without a slot.
        std::vector<Uuid> shown;
        if (auto it = layouts.find(project.id); it != layouts.end()) shown = it->second.sessionIDs();
        std::vector<RestorableSession> saved;
        for (const auto& s : sessions) {
            if (s.projectID == project.id && isKept(s)) saved.push_back(makeRestorable(s, shown));
        }
        if (!saved.empty()) out.emplace(project.id, std::move(saved));
    }
    return out;
}

}  // namespace orvane
