// What the program takes from the process it runs in, read once at start-up
// into one value that reaches the services and sessions through their
// options and inputs, so that nothing below reads HOME, TZ or the clock of
// its own and a test hands in its own folders, zone and clock.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/app_folders.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

class SettingsStore;

struct AppEnvironment {
    // $HOME (the account's home when unset or relative), without a trailing "/".
    std::string home;
    // $XDG_DATA_HOME/Orvane and $XDG_CONFIG_HOME/Orvane, or their defaults under home.
    std::filesystem::path dataFolder;
    std::filesystem::path configFolder;
    std::function<Date()> now;
    TimeZone zone = TimeZone::utc();
    // The system's interface languages, most preferred first.
    std::vector<std::string> uiLanguages;
    // The user's "terminal.font"; none: the system's fixed-pitch font.
    std::optional<std::string> terminalFontFamily;
    // This process's own environment ("KEY=value", in order), the base of
    // its children's; the login shell's, captured later, comes on top.
    std::vector<std::string> processEnvironment;
};

// This process's values now: its environment, the wall clock, the host's
// zone and the system's interface languages; the terminal font from
// `settings` when given.
[[nodiscard]] AppEnvironment readAppEnvironment(const SettingsStore* settings = nullptr);

// The user's "terminal.font"; none: the system's fixed-pitch font.
[[nodiscard]] std::optional<std::string> terminalFontFamilyIn(const SettingsStore& settings);

}  // namespace orvane
