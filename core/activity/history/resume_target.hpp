// Where a past conversation is resumed: the project that holds its folder,
// and the folder itself when it lies below the project's, since the agents
// look a conversation up by the folder they run in.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/project.hpp"

namespace orvane::SessionHistory {

// True for the folder itself and for anything below it; "/p/ap" does not
// hold "/p/app". Trailing slashes of the folder do not count.
[[nodiscard]] bool folderHolds(std::string_view folder, std::string_view path);

// The first project whose path is exactly `recordPath`, else the first that
// holds it; nothing for an empty path or when no project does.
[[nodiscard]] std::optional<std::size_t> resumeProject(std::span<const Project> projects, std::string_view recordPath);

// `recordPath` when it lies strictly below the project's folder; nothing
// when it is the project's folder or outside it.
[[nodiscard]] std::optional<std::string> resumeSubfolder(const Project& project, std::string_view recordPath);

}  // namespace orvane::SessionHistory
