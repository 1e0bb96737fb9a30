// The user's login shell, for the processes that run the user's own
// command lines and start-up files.
#pragma once

#include <string>

namespace orvane {

// The password database's shell, else $SHELL, else /bin/sh.
[[nodiscard]] std::string loginShellPath();

}  // namespace orvane
