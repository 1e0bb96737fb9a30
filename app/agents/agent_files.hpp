// File access for the agents' own files, which the user owns and may keep
// anywhere (a settings file linked from a dotfiles repository, a mode set on
// purpose): reads that a FIFO or a huge file cannot stall, and writes that
// replace the file whole, through its links, keeping its mode. Qt-free.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/files.hpp"

namespace orvane::AgentFiles {

// Settings files are small; a larger one is no settings file.
inline constexpr std::size_t settingsCap = 4u << 20;

struct Existing {
    enum class State { missing, read, unusable };
    State state = State::unusable;
    std::string bytes;  // with read
};
// A regular file of at most settingsCap bytes is read; anything else that
// exists (too large, a folder, a FIFO, no permission) is unusable, which
// callers must not write over.
[[nodiscard]] Existing read(const std::filesystem::path& file);

// Creates the missing folders of `folder` with mode 0700 whatever the umask;
// folders that exist keep their mode.
[[nodiscard]] std::optional<FileFailure> createMissingFolders(const std::filesystem::path& folder);

// Replaces the file that `file` names, following symbolic links to their
// final target, atomically; an existing file keeps its permission bits, a
// new one gets `newFileMode`. The target's folder must exist.
[[nodiscard]] std::optional<FileFailure> replaceKeepingMode(const std::filesystem::path& file,
                                                            std::string_view bytes, unsigned newFileMode = 0600);

// At most the first `cap` bytes of `name` under the open folder `folder`
// (an O_PATH or O_DIRECTORY descriptor), cut back to whole UTF-8 sequences;
// nothing unless it is a regular file read without error. Never blocks on
// a FIFO.
[[nodiscard]] std::optional<std::string> readPrefixAt(int folder, const char* name, std::size_t cap);

}  // namespace orvane::AgentFiles
