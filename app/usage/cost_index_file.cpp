#include "app/usage/cost_index_file.hpp"

#include <system_error>

#include "app/platform/files.hpp"
#include "core/activity/usage/cost_index_pack.hpp"

namespace orvane::CostIndexFile {
namespace {

namespace fs = std::filesystem;

// Far beyond any real index: a file that size is not this program's.
constexpr std::size_t kMaxIndexBytes = 512u << 20;

}  // namespace

CostService::Index read(const fs::path& file) {
    const BoundedRead bytes = readFileBounded(file, kMaxIndexBytes);
    if (bytes.status != BoundedRead::Status::ok) return {};
    return CostService::unpackIndex(bytes.bytes).value_or(CostService::Index{});
}

bool write(const fs::path& file, const CostService::Index& index) {
    const fs::path folder = file.parent_path();
    if (!folder.empty() && ensurePrivateFolder(folder)) return false;
    // Rebuilt from the logs when lost, so a refresh does not wait for the disk.
    if (replaceFileAtomically(file, CostService::packIndex(index), Durability::cache)) return false;
    std::error_code ignored;
    fs::remove(folder / previousFileName, ignored);
    return true;
}

}  // namespace orvane::CostIndexFile
