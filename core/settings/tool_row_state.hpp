// What one agent tool's row shows for the tool manager's install and login
// states: the status icon, the detail line under the name, the login area
// and the install button. The settings offer Connect for a tool that is
// installed but logged out; the tour shows only "Not connected".
#pragma once

#include <optional>
#include <string>

#include "core/agents/agent_tool.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

struct ToolRowState {
    enum class Icon { installed, missing, spinner };
    enum class Login { none, connected, connect, notConnected };

    Icon icon = Icon::spinner;
    // Plain text: a version as the tool printed it, or the install command.
    std::string detail;
    Login login = Login::none;
    bool installShown = false;
    bool installEnabled = false;

    bool operator==(const ToolRowState&) const = default;

    // A tool without an install entry is being checked; the login counts
    // only for an installed tool; Install is off exactly while npm is known
    // to be missing.
    [[nodiscard]] static ToolRowState of(const AgentTool& tool, const std::optional<ToolState>& install,
                                         std::optional<AuthState> login, bool showConnect,
                                         std::optional<bool> npmAvailable, AppLanguage language);
};

}  // namespace orvane
