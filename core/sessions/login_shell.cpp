#include "core/sessions/login_shell.hpp"

namespace orvane::LoginShell {

std::string choose(std::optional<std::string_view> passwdShell, std::optional<std::string_view> environmentShell) {
    for (const auto& candidate : {passwdShell, environmentShell}) {
        if (candidate && candidate->starts_with('/')) return std::string(*candidate);
    }
    return std::string(fallback);
}

}  // namespace orvane::LoginShell
