#include "app/usage/cost_index_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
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
    auto opened = openRegularFile(file);
    if (!opened || opened->info.st_size < 0 || static_cast<std::uintmax_t>(opened->info.st_size) > kMaxIndexBytes)
        return {};
    const auto size = static_cast<std::size_t>(opened->info.st_size);
    // Not cleared first: only the bytes read are looked at. One byte more
    // shows a file that grew since fstat.
    const std::size_t room = size + 1;
    const auto bytes = std::make_unique_for_overwrite<char[]>(room);
    std::size_t filled = 0;
    while (filled < room) {
        const ssize_t n = ::read(opened->fd.get(), bytes.get() + filled, room - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > size) return {};  // still being written by someone: read again next time
    return CostService::unpackIndex(std::string_view(bytes.get(), filled)).value_or(CostService::Index{});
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
