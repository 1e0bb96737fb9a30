// The cost index on disk ("cost-index-v3.bin" in the data folder). A file
// that is missing, damaged or of another format reads as an empty index, so
// every transcript is read anew and the file rewritten.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/activity/usage/cost_index.hpp"

namespace orvane::CostIndexFile {

inline constexpr std::string_view fileName = "cost-index-v3.bin";
// The file of the format before, never read; removed once a new file is written beside it.
inline constexpr std::string_view previousFileName = "cost-index-v2.json";

[[nodiscard]] CostService::Index read(const std::filesystem::path& file);

// Written atomically without waiting for the disk (a crash may leave the
// old file or an empty one, which reads as empty), mode 0600, its folder created with mode 0700; false
// when it could not be written (the old file then stays as it was).
bool write(const std::filesystem::path& file, const CostService::Index& index);

}  // namespace orvane::CostIndexFile
