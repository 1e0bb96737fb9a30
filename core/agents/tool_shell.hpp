// How an agent-tool command runs: in the user's login shell, as a login and
// interactive shell, so that the PATH of the user's start-up files applies.
// A shell that does not speak POSIX sh gets the script through /bin/sh with
// the PATH its login environment captured.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ToolShell {

// bash, zsh, dash, ksh and the other sh-compatible shells, by file name.
[[nodiscard]] bool isPosixShell(std::string_view shellPath);

struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // "KEY=value"
    bool operator==(const Command&) const = default;
};

// `shell -l -i -c script` in `processEnvironment`; for another shell
// `/bin/sh -c script` with PATH taken from `captured` when it holds one.
[[nodiscard]] Command command(std::string_view shellPath, std::string_view script,
                              std::span<const std::string> processEnvironment,
                              std::optional<std::span<const std::string>> captured);

}  // namespace orvane::ToolShell
