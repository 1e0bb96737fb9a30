// The new-session launcher's decisions, as plain functions of its state and
// of what the store and the tools manager publish: which kinds and sign-ins
// it offers, what it starts with, why it cannot launch yet, and the session
// it asks the store for.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/agent_tool.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::Launcher {

// The tools manager's answers; shell and service are always installed and
// connected there.
struct Tools {
    std::function<bool(SessionKind)> isInstalled;
    std::function<bool(SessionKind)> isConnected;
    // None for a tool that has not been looked at yet.
    std::function<std::optional<AuthState>(std::string_view toolID)> authState;
    // None for a tool that has not been looked at yet; may be empty.
    std::function<std::optional<ToolState>(std::string_view toolID)> toolState;
};

// What the user has picked so far.
struct State {
    std::optional<Uuid> selectedProjectID;
    SessionKind kind = SessionKind::claude;
    std::string customCommand;
    std::string title;
};

// The session asked of the store; none for the command means the kind's own.
struct Request {
    SessionKind kind = SessionKind::shell;
    Uuid projectID;
    std::optional<std::string> command;
    std::string title;
    bool operator==(const Request&) const = default;
};

// The agents that are installed and signed in, in table order, then shell
// and service.
[[nodiscard]] std::vector<SessionKind> availableKinds(const Tools& tools);
// The installed agents whose sign-in is known to be missing ("checking" is not).
[[nodiscard]] std::vector<AgentTool> connectableTools(const Tools& tools);

// The install command to offer when the probe found no agent tool at all:
// the first tool's. None while any tool is installed, being installed or
// still being looked for.
[[nodiscard]] std::optional<std::string_view> installSuggestion(const Tools& tools);

// The first available kind.
[[nodiscard]] SessionKind defaultKind(const Tools& tools);
// The store's selected project, else the selected session's, else the first;
// an id that names no project is passed over.
[[nodiscard]] std::optional<Uuid> defaultProject(std::span<const Project> projects,
                                                 const std::optional<Uuid>& selectedProjectID,
                                                 const std::optional<Uuid>& selectedSessionProjectID);

// The key of the reason nothing can be launched, none when it can. A
// selected id that names no project counts as none selected. The command is
// not trimmed: blanks are a command.
[[nodiscard]] std::optional<std::string_view> validationMessage(const State& state, std::span<const Project> projects);
[[nodiscard]] bool canLaunch(const State& state, std::span<const Project> projects);

// The command only for a service, as typed; the title as typed, even empty.
[[nodiscard]] std::optional<Request> launchRequest(const State& state, std::span<const Project> projects);
// A sign-in session of the tool's kind running its login command (none: the
// kind's own), titled `title`.
[[nodiscard]] std::optional<Request> connectRequest(const AgentTool& tool, const std::optional<Uuid>& selectedProjectID,
                                                    std::span<const Project> projects, std::string title);

}  // namespace orvane::Launcher
