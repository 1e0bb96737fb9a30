#include "app/platform/login_shell.hpp"

#include <cstdlib>
#include <optional>

#include "app/platform/user_account.hpp"
#include "core/sessions/login_shell.hpp"

namespace orvane {

std::string loginShellPath() {
    const std::optional<std::string> fromPasswd = currentUserAccount().shell;
    std::optional<std::string_view> fromEnvironment;
    if (const char* shell = std::getenv("SHELL")) fromEnvironment = shell;
    return LoginShell::choose(fromPasswd, fromEnvironment);
}

}  // namespace orvane
