#include "app/usage/cost_index_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/platform/files.hpp"
#include "app/usage/cost_scan.hpp"
#include "core/activity/usage/cost_index_pack.hpp"

namespace orvane::CostIndexFile {
namespace {

namespace fs = std::filesystem;

// Far beyond any real index: a file that size is not this program's.
constexpr std::size_t kMaxIndexBytes = 512u << 20;

// The parts unpacked on as many threads as there are parts and processors:
// most of the time goes to first touching the memory the entries take,
// which threads do side by side. Empty when any part does not unpack.
CostService::Index unpack(const CostService::PackedIndex& packed) {
    const std::size_t parts = packed.parts.size();
    std::vector<std::optional<CostService::Index>> unpacked(parts);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
            try {
                unpacked[i] = CostService::unpackPart(packed, i);
            } catch (const std::bad_alloc&) {
                return;  // the part stays unread, and so does the index
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < std::min(parts, CostService::processorCount()); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers; the parts are shared among them
        }
    }
    work();
    for (auto& helper : helpers) helper.join();
    std::size_t entries = 0;
    for (const auto& part : unpacked) entries += part ? part->size() : 0;
    CostService::Index index;
    index.reserve(entries);
    for (auto& part : unpacked) {
        if (!part || !CostService::mergeParts(index, std::move(*part))) return {};
    }
    return index;
}

}  // namespace

CostService::Index read(const fs::path& file) {
    auto opened = openRegularFile(file);
    if (!opened || opened->info.st_size < 0 || static_cast<std::uintmax_t>(opened->info.st_size) > kMaxIndexBytes)
        return {};
    const auto size = static_cast<std::size_t>(opened->info.st_size);
    // One byte more shows a file that grew since fstat. The pages are mapped
    // in one call rather than one fault each, a few hundred for a large home.
    const std::size_t room = size + 1;
    void* const pages = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) return {};
    struct Unmap {
        void* pages;
        std::size_t size;
        ~Unmap() { ::munmap(pages, size); }
    } const unmap{pages, room};
    char* const bytes = static_cast<char*>(pages);
    std::size_t filled = 0;
    while (filled < room) {
        const ssize_t n = ::read(opened->fd.get(), bytes + filled, room - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > size) return {};  // still being written by someone: read again next time
    const auto packed = CostService::openPackedIndex(std::string_view(bytes, filled));
    return packed ? unpack(*packed) : CostService::Index{};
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
