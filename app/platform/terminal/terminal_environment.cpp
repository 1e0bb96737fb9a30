/*
 * Builds a list of NAME=value strings: the terminal variables first, then a fixed set of session
 * variables. Each session value comes from the lookup, and the four that describe the user can
 * fall back to the account record.
 */
#include "app/platform/terminal/terminal_environment.hpp"

#include <array>
#include <cstdlib>
#include <optional>

#include "app/platform/user_account.hpp"

namespace orvane {
namespace {

// Any key other than HOME or SHELL yields the account name, so callers must pass only the four
// user keys. An empty field counts as absent.
std::optional<std::string> fromPasswd(const UserAccount& account, std::string_view key) {
    const auto& value = key == "HOME" ? account.home : key == "SHELL" ? account.shell : account.name;
    if (!value || value->empty()) return std::nullopt;
    return value;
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
    std::optional<UserAccount> account;  // looked up when the environment lacks one of its fields
    for (const char* key : kPassed) {
        const char* value = lookup ? lookup(key) : std::getenv(key);
        // A variable set to an empty string is treated as unset: an empty HOME falls back to the
        // account, an empty DISPLAY is left out.
        if (value != nullptr && *value != '\0') {
            out.push_back(std::string(key) + "=" + value);
            continue;
        }
        std::string_view k = key;
        if (k == "HOME" || k == "USER" || k == "LOGNAME" || k == "SHELL") {
            if (!account) account = currentUserAccount();
            if (auto v = fromPasswd(*account, k)) out.push_back(std::string(key) + "=" + *v);
        }
    }
    return out;
}

}  // namespace orvane
