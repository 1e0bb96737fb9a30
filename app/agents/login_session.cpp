#include "app/agents/login_session.hpp"

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

std::string loginSessionTitle(AppLanguage language, const AgentTool& tool) {
    return formatText(L10n::t(language, "login.sessionTitle"), {tool.name});
}

void startLoginSession(const AgentTool& tool, const LoginSessionHost& host, AppLanguage language) {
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

}  // namespace orvane
