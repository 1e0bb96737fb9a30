// The environment a terminal's program starts with: the terminal's name and
// colour support, and what a program of a desktop session needs to find the
// user, the display and the session bus.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// `lookup` reads the application's own environment (getenv by default); the
// user's home, name and shell fall back to the password database.
[[nodiscard]] std::vector<std::string> defaultTerminalEnvironment(
    std::string_view terminalName, bool trueColor,
    const std::function<const char*(const char*)>& lookup = {});

}  // namespace orvane
