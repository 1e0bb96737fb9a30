/*
 * Checks what one tool's row shows, computed in a single call from the install, login and npm
 * states, a flag for offering connect, and the language. The install state is looked at first:
 * login counts only for an installed tool and npm only for a missing one. An absent value means
 * not known yet.
 */
#include "core/settings/tool_row_state.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using Icon = ToolRowState::Icon;
using Login = ToolRowState::Login;

TEST(ToolRowState, EachInstallAndLoginState) {
    const AgentTool& codex = *AgentTool::withId("codex");
    const std::string command(codex.installCommand);
    struct Case {
        const char* name;
        std::optional<ToolState> install;
        std::optional<AuthState> login;
        bool showConnect;
        std::optional<bool> npm;
        ToolRowState expected;
    };
    // The fourth field is true for a missing tool alone. The fifth also turns false when npm is
    // known to be absent, so unknown counts as present. A login of notConnected shows as connect
    // or notConnected depending on showConnect, while checking and unknown both show none. An
    // empty version falls back to the word for installed, as an absent one does.
    const std::vector<Case> cases{
        {"no entry is being checked", std::nullopt, AuthState::connected, true, true,
         {Icon::spinner, "detecting…", Login::none, false, false}},
        {"checking", ToolState::checking(), AuthState::notConnected, true, true,
         {Icon::spinner, "detecting…", Login::none, false, false}},
        {"missing shows its command, ignoring a login", ToolState::missing(), AuthState::connected, true, true,
         {Icon::missing, command, Login::none, true, true}},
        {"missing while npm is unknown", ToolState::missing(), std::nullopt, true, std::nullopt,
         {Icon::missing, command, Login::none, true, true}},
        {"missing without npm", ToolState::missing(), std::nullopt, true, false,
         {Icon::missing, command, Login::none, true, false}},
        {"installing", ToolState::installing(), AuthState::connected, true, false,
         {Icon::spinner, "installing…", Login::none, false, false}},
        {"installed, login unknown", ToolState::installed("codex-cli 0.39.0"), std::nullopt, true, true,
         {Icon::installed, "codex-cli 0.39.0", Login::none, false, false}},
        {"installed, login being checked", ToolState::installed(), AuthState::checking, true, true,
         {Icon::installed, "installed", Login::none, false, false}},
        {"installed with an empty version", ToolState::installed(""), AuthState::connected, false, true,
         {Icon::installed, "installed", Login::connected, false, false}},
        {"logged out in the settings", ToolState::installed("1.0"), AuthState::notConnected, true, false,
         {Icon::installed, "1.0", Login::connect, false, false}},
        {"logged out in the tour", ToolState::installed("1.0"), AuthState::notConnected, false, true,
         {Icon::installed, "1.0", Login::notConnected, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolRowState::of(codex, c.install, c.login, c.showConnect, c.npm, AppLanguage::en), c.expected)
            << c.name;
    }
}

// No French text is pinned, only that the row leaves English and is not blank, so a reworded
// translation still passes.
TEST(ToolRowState, TextsFollowTheLanguage) {
    const AgentTool& claude = AgentTool::all()[0];
    const auto row = ToolRowState::of(claude, std::nullopt, std::nullopt, true, std::nullopt, AppLanguage::fr);
    EXPECT_NE(row.detail, "detecting…");
    EXPECT_FALSE(row.detail.empty());
}

}  // namespace
}  // namespace orvane
