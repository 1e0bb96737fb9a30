// Opens a terminal session in which the user logs in to an agent tool: a
// session of the tool's kind in the selected (else the first) project,
// running the tool's login command or, without one, the kind's default
// command. Without any project the new-session launcher opens instead.
// The session does not report back: the next login refresh sees the result.
// The store is reached through a small host, so the rule is tested alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_tool.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/project.hpp"

namespace orvane {

class AppStore;

// What the login session needs of the store.
struct LoginSessionHost {
    std::function<std::optional<Project>()> selectedProject;
    std::function<std::vector<Project>()> projects;
    // Kind, project, command (none: the kind's default), title.
    std::function<void(SessionKind, const Project&, std::optional<std::string>, std::string)> startSession;
    std::function<void()> showLauncher;
};

// "Connect Codex" in English.
[[nodiscard]] std::string loginSessionTitle(AppLanguage language, const AgentTool& tool);

void startLoginSession(const AgentTool& tool, const LoginSessionHost& host, AppLanguage language);

// The store as the host: its selected project, its projects, startSession
// (the project's folder, not restoring) and the launcher sheet. The
// session is not kept. Callers close the overlays first.
[[nodiscard]] LoginSessionHost loginSessionHost(AppStore& store);
void startLoginSession(AppStore& store, const AgentTool& tool);

}  // namespace orvane
