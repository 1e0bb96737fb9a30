// Which folders are the user's home and the application's data and config
// folders, by the rules of the XDG base directories, read from a captured
// environment rather than the process's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct AppFolders {
    // Without a trailing "/".
    std::string home;
    // <data home>/Orvane and <config home>/Orvane.
    std::filesystem::path dataFolder;
    std::filesystem::path configFolder;
};

// The folders an environment ("KEY=value" entries) names. A relative HOME or
// XDG_* value counts as unset; `accountHome` stands in for HOME then, and
// "/" for an account without one.
[[nodiscard]] AppFolders appFoldersIn(const std::vector<std::string>& environment, const std::string& accountHome);

// The value of `name` in such a list; the last entry wins, as getenv's would
// when a name came twice.
[[nodiscard]] std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                                          std::string_view name);

}  // namespace orvane
