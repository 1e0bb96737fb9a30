// The user's login shell, for the processes that run the user's own
// command lines and start-up files.
#pragma once

#include <filesystem>
#include <string>

namespace orvane {

// The password database's shell, else $SHELL, else /bin/sh; each only when
// it can run commands (LoginShell::isUsable against `etcShells`).
[[nodiscard]] std::string loginShellPath(const std::filesystem::path& etcShells = "/etc/shells");

}  // namespace orvane
