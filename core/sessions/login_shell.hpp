// Which shell runs the user's sessions and start-up files: the one the
// password database names, else $SHELL, else /bin/sh. Only absolute paths
// count: the shell is started without a search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::LoginShell {

inline constexpr std::string_view fallback = "/bin/sh";

[[nodiscard]] std::string choose(std::optional<std::string_view> passwdShell,
                                 std::optional<std::string_view> environmentShell);

}  // namespace orvane::LoginShell
