#include "app/platform/terminal/terminal_environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace orvane {
namespace {

std::optional<std::string> fromPasswd(std::string_view key) {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const char* value = key == "HOME" ? found->pw_dir : key == "SHELL" ? found->pw_shell : found->pw_name;
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::vector<std::string> defaultTerminalEnvironment(std::string_view terminalName, bool trueColor,
                                                    const std::function<const char*(const char*)>& lookup) {
    std::vector<std::string> out;
    out.push_back("TERM=" + std::string(terminalName));
    if (trueColor) out.emplace_back("COLORTERM=truecolor");
    static constexpr std::array kPassed{"HOME",    "USER",       "LOGNAME",         "SHELL",
                                        "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                                        "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS"};
    for (const char* key : kPassed) {
        const char* value = lookup ? lookup(key) : std::getenv(key);
        if (value != nullptr && *value != '\0') {
            out.push_back(std::string(key) + "=" + value);
            continue;
        }
        std::string_view k = key;
        if (k == "HOME" || k == "USER" || k == "LOGNAME" || k == "SHELL") {
            if (auto v = fromPasswd(k)) out.push_back(std::string(key) + "=" + *v);
        }
    }
    return out;
}

}  // namespace orvane
