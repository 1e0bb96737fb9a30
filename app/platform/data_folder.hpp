// The folder where the application keeps its own files, private to the user.
#pragma once

#include <filesystem>
#include <optional>

#include "app/platform/files.hpp"

namespace orvane::DataFolder {

// $XDG_DATA_HOME/Orvane when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/Orvane
// (the account's home folder when HOME is unset or relative).
[[nodiscard]] std::filesystem::path path();
// ensurePrivateFolder(path()).
[[nodiscard]] std::optional<FileFailure> ensure();

}  // namespace orvane::DataFolder
