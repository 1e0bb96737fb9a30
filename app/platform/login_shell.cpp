#include "app/platform/login_shell.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "core/sessions/login_shell.hpp"

namespace orvane {

std::string loginShellPath() {
    std::optional<std::string> fromPasswd;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_shell != nullptr) {
        fromPasswd = found->pw_shell;
    }
    std::optional<std::string_view> fromEnvironment;
    if (const char* shell = std::getenv("SHELL")) fromEnvironment = shell;
    return LoginShell::choose(fromPasswd, fromEnvironment);
}

}  // namespace orvane
