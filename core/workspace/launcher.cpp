/*
 * Turns the tools' answers and the project list into the launcher's choices, without keeping state
 * of its own. Project ids go through `find`, so a missing id and one that names no project come
 * out the same. `validationMessage` holds the rules for launching: `canLaunch` asks whether it has
 * nothing to say, and `launchRequest` builds a request only after that. `connectRequest` skips
 * those rules and checks just the tool's kind and the project.
 */
#include "core/workspace/launcher.hpp"

#include <algorithm>

namespace orvane::Launcher {
namespace {

// The result points into the caller's span, so it must not outlive the projects; the functions
// here copy the id out of it.
const Project* find(std::span<const Project> projects, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    const auto it = std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id == *id; });
    return it == projects.end() ? nullptr : &*it;
}

}  // namespace

std::vector<SessionKind> availableKinds(const Tools& tools) {
    std::vector<SessionKind> kinds;
    for (SessionKind kind : allSessionKinds) {
        // Kinds that are not agents pass on the first test, so the tools are not asked about them.
        if (!isAgent(kind) || (tools.isInstalled(kind) && tools.isConnected(kind))) kinds.push_back(kind);
    }
    return kinds;
}

std::vector<AgentTool> connectableTools(const Tools& tools) {
    std::vector<AgentTool> out;
    for (const AgentTool& tool : AgentTool::all()) {
        if (!tool.sessionKind || !tools.isInstalled(*tool.sessionKind)) continue;
        // An unknown auth state is an empty optional, which never equals notConnected, so such a
        // tool is left out.
        if (tools.authState(tool.id) == AuthState::notConnected) out.push_back(tool);
    }
    return out;
}

std::optional<std::string_view> installSuggestion(const Tools& tools) {
    if (!tools.toolState) return std::nullopt;
    for (const AgentTool& tool : AgentTool::all()) {
        const auto state = tools.toolState(tool.id);
        // One tool that is unknown or in another state than missing is enough to withdraw the
        // suggestion.
        if (!state || state->state != ToolState::Case::missing) return std::nullopt;
    }
    return AgentTool::all().front().installCommand;
}

SessionKind defaultKind(const Tools& tools) {
    const auto kinds = availableKinds(tools);
    return kinds.empty() ? SessionKind::shell : kinds.front();
}

std::optional<Uuid> defaultProject(std::span<const Project> projects, const std::optional<Uuid>& selectedProjectID,
                                   const std::optional<Uuid>& selectedSessionProjectID) {
    if (const Project* p = find(projects, selectedProjectID)) return p->id;
    if (const Project* p = find(projects, selectedSessionProjectID)) return p->id;
    if (!projects.empty()) return projects.front().id;
    return std::nullopt;
}

std::optional<std::string_view> validationMessage(const State& state, std::span<const Project> projects) {
    // The project is checked before the command, so with both missing the user is told about the
    // project first.
    if (find(projects, state.selectedProjectID) == nullptr) {
        return projects.empty() ? "launcher.addFirst" : "launcher.chooseFirst";
    }
    if (state.kind == SessionKind::service && state.customCommand.empty()) return "launcher.fillCommand";
    return std::nullopt;
}

bool canLaunch(const State& state, std::span<const Project> projects) {
    return !validationMessage(state, projects).has_value();
}

std::optional<Request> launchRequest(const State& state, std::span<const Project> projects) {
    if (!canLaunch(state, projects)) return std::nullopt;
    Request r;
    r.kind = state.kind;
    // Safe to dereference: `canLaunch` has just found a project under this id, which an empty id
    // cannot give.
    r.projectID = *state.selectedProjectID;
    if (state.kind == SessionKind::service) r.command = state.customCommand;
    r.title = state.title;
    return r;
}

std::optional<Request> connectRequest(const AgentTool& tool, const std::optional<Uuid>& selectedProjectID,
                                      std::span<const Project> projects, std::string title) {
    if (!tool.sessionKind) return std::nullopt;
    const Project* project = find(projects, selectedProjectID);
    if (project == nullptr) return std::nullopt;
    Request r;
    r.kind = *tool.sessionKind;
    r.projectID = project->id;
    if (tool.loginCommand) r.command = std::string(*tool.loginCommand);
    r.title = std::move(title);
    return r;
}

}  // namespace orvane::Launcher
