/*
 * Chooses how a script is started, without starting it. A shell whose file name is in the table
 * runs the script itself as a login and interactive shell in the process environment. Any other
 * shell is replaced by /bin/sh, which gets the same environment with PATH exchanged for the
 * captured one if there is one.
 */
#include "core/agents/tool_shell.hpp"

#include <array>
#include <ranges>

namespace orvane::ToolShell {
namespace {

constexpr std::array<std::string_view, 11> kPosixShells{"sh",  "bash", "zsh",  "dash", "ksh",    "ksh93",
                                                        "mksh", "pdksh", "ash", "yash", "busybox"};

bool isPath(const std::string& entry) { return entry.starts_with("PATH="); }

}  // namespace

bool isPosixShell(std::string_view shellPath) {
    const std::size_t slash = shellPath.rfind('/');
    // "/usr/bin/zsh" is compared as "zsh"; a path without a slash is compared whole.
    const std::string_view name = slash == std::string_view::npos ? shellPath : shellPath.substr(slash + 1);
    return std::ranges::find(kPosixShells, name) != kPosixShells.end();
}

Command command(std::string_view shellPath, std::string_view script, std::span<const std::string> processEnvironment,
                std::optional<std::span<const std::string>> captured) {
    Command result;
    result.environment.assign(processEnvironment.begin(), processEnvironment.end());
    if (isPosixShell(shellPath)) {
        result.argv = {std::string(shellPath), "-l", "-i", "-c", std::string(script)};
        return result;
    }
    result.argv = {"/bin/sh", "-c", std::string(script)};
    if (captured) {
        const auto path = std::ranges::find_if(*captured, isPath);
        if (path != captured->end()) {
            // Removes each existing PATH entry before adding the captured one, so that exactly one
            // remains.
            std::erase_if(result.environment, isPath);
            result.environment.push_back(*path);
        }
    }
    return result;
}

}  // namespace orvane::ToolShell
