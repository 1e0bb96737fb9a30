// A small file read whole: the cost index and the markers beside transcripts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

// The file's bytes; nothing when it cannot be opened or a read fails.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace orvane
