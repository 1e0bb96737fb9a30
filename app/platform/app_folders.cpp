/*
 * Derives the home, data and config folders from a list of "KEY=value" entries, without touching
 * the disk.
 */
#include "app/platform/app_folders.hpp"

namespace orvane {
namespace {

// An empty value fails the leading slash test too, and so counts as unset.
std::optional<std::string> absoluteVariable(const std::vector<std::string>& environment, std::string_view name) {
    auto value = environmentValue(environment, name);
    if (!value || !value->starts_with('/')) return std::nullopt;
    return value;
}

}  // namespace

AppFolders appFoldersIn(const std::vector<std::string>& environment, const std::string& accountHome) {
    AppFolders folders;
    const std::string home = absoluteVariable(environment, "HOME").value_or(accountHome);
    folders.home = home;
    while (folders.home.size() > 1 && folders.home.back() == '/') folders.home.pop_back();
    // Nothing of ours lands relative to the working folder.
    const std::filesystem::path base(home.starts_with('/') ? folders.home : std::string("/"));
    const auto data = absoluteVariable(environment, "XDG_DATA_HOME");
    // With HOME=/home/a/ and no XDG_DATA_HOME this gives /home/a/.local/share/Orvane. With no
    // absolute home at all it gives /.local/share/Orvane, while folders.home keeps the account's
    // text.
    folders.dataFolder = (data ? std::filesystem::path(*data) : base / ".local/share") / "Orvane";
    const auto config = absoluteVariable(environment, "XDG_CONFIG_HOME");
    folders.configFolder = (config ? std::filesystem::path(*config) : base / ".config") / "Orvane";
    return folders;
}

std::optional<std::string> environmentValue(const std::vector<std::string>& environment, std::string_view name) {
    std::optional<std::string> found;
    for (const std::string& entry : environment) {
        // The size test keeps the index in range, and the "=" keeps HOME from matching HOMEPAGE=x.
        // An entry "HOME=" is found, with an empty value.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            found = entry.substr(name.size() + 1);
    }
    return found;
}

}  // namespace orvane
