// This process's environment as a list, for the children that inherit the
// user's desktop session through it.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Every "KEY=value" entry of environ, in its order.
[[nodiscard]] std::vector<std::string> processEnvironment();

}  // namespace orvane
