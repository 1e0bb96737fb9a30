/*
 * Maps a tool's install state to its row in one switch: each case overrides only the fields that
 * differ from the row's defaults, so a spinner without login or install button is what remains.
 */
#include "core/settings/tool_row_state.hpp"

#include "core/l10n/l10n.hpp"

namespace orvane {

ToolRowState ToolRowState::of(const AgentTool& tool, const std::optional<ToolState>& install,
                              std::optional<AuthState> login, bool showConnect, std::optional<bool> npmAvailable,
                              AppLanguage language) {
    const ToolState state = install.value_or(ToolState::checking());
    ToolRowState row;
    switch (state.state) {
        case ToolState::Case::checking:
            row.detail = L10n::t(language, "onboarding.detecting");
            break;
        case ToolState::Case::installing:
            row.detail = L10n::t(language, "onboarding.installing");
            break;
        case ToolState::Case::missing:
            row.icon = Icon::missing;
            row.detail = std::string(tool.installCommand);
            row.installShown = true;
            // An unknown npm state is not equal to false, so the button stays on until npm is
            // known to be missing.
            row.installEnabled = npmAvailable != false;
            break;
        case ToolState::Case::installed:
            row.icon = Icon::installed;
            // A missing or empty version falls back to the translated text, so the line is not
            // blank.
            row.detail = state.version && !state.version->empty() ? *state.version : L10n::t(language, "onboarding.installed");
            if (login == AuthState::connected) row.login = Login::connected;
            // An unknown login matches neither test and leaves the login area at none.
            if (login == AuthState::notConnected) row.login = showConnect ? Login::connect : Login::notConnected;
            break;
    }
    return row;
}

}  // namespace orvane
