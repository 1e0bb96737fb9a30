/*
 * Chooses a project for a tool's login and asks the host to start the session there. The overload
 * taking an AppStore wraps it as a host, adds the interface language and then follows the same
 * path.
 */
#include "app/agents/login_session.hpp"

#include "app/store/app_store.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

std::string loginSessionTitle(AppLanguage language, const AgentTool& tool) {
    return formatText(L10n::t(language, "login.sessionTitle"), {tool.name});
}

void startLoginSession(const AgentTool& tool, const LoginSessionHost& host, AppLanguage language) {
    // A tool without a session kind ends here, before any host callback runs.
    if (!tool.sessionKind) return;
    std::optional<Project> project = host.selectedProject();
    if (!project) {
        const std::vector<Project> all = host.projects();
        if (!all.empty()) project = all.front();
    }
    if (!project) {
        host.showLauncher();
        return;
    }
    std::optional<std::string> command;
    if (tool.loginCommand) command = std::string(*tool.loginCommand);
    host.startSession(*tool.sessionKind, *project, std::move(command), loginSessionTitle(language, tool));
}

// The callbacks hold the store by reference, so the store must outlive the host.
LoginSessionHost loginSessionHost(AppStore& store) {
    LoginSessionHost host;
    host.selectedProject = [&store]() -> std::optional<Project> {
        const Project* project = store.selectedProject();
        // Copied, so the caller does not depend on the store's pointer staying valid.
        return project != nullptr ? std::optional<Project>(*project) : std::nullopt;
    };
    host.projects = [&store] { return store.projects(); };
    host.startSession = [&store](SessionKind kind, const Project& project, std::optional<std::string> command,
                                 std::string title) {
        (void)store.startSession(kind, project, std::move(command), std::move(title));
    };
    host.showLauncher = [&store] { store.setPanelShown(AppStore::Panel::launcher, true); };
    return host;
}

void startLoginSession(AppStore& store, const AgentTool& tool) {
    startLoginSession(tool, loginSessionHost(store), L10n::language());
}

}  // namespace orvane
