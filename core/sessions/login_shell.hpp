// Which shell runs the user's sessions and start-up files: the one the
// password database names, else $SHELL, else /bin/sh; a candidate counts
// only when it can run commands (absolute, executable, listed in
// /etc/shells, not nologin or false). The file system is asked by the
// caller; here are only the rules.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::LoginShell {

inline constexpr std::string_view fallback = "/bin/sh";

// The paths /etc/shells lists: one per line, blanks around them, blank lines
// and "#" comments skipped; only absolute paths.
[[nodiscard]] std::vector<std::string> listedShells(std::string_view etcShells);

// Whether `shell` can run a session: an absolute path that `listed` holds
// (not checked when there is no list), whose name is not nologin or false,
// and that `isExecutable` (asked last) finds executable.
[[nodiscard]] bool isUsable(std::string_view shell, const std::optional<std::vector<std::string>>& listed,
                            const std::function<bool(const std::string&)>& isExecutable);

[[nodiscard]] std::string choose(std::optional<std::string_view> passwdShell,
                                 std::optional<std::string_view> environmentShell,
                                 const std::optional<std::vector<std::string>>& listed,
                                 const std::function<bool(const std::string&)>& isExecutable);

// csh and tcsh, which do not take "-l -i -c" together.
[[nodiscard]] bool isCshFamily(std::string_view shell);

// The shell that runs captures and "-c" commands for the user's shell: the
// shell itself, or /bin/sh for the csh family.
[[nodiscard]] std::string commandShell(std::string_view shell);

}  // namespace orvane::LoginShell
