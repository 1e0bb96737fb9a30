#include "app/usage/cost_index_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "app/usage/whole_file.hpp"

namespace orvane::CostIndexFile {
namespace {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Temporary file beside the target, flushed to disk, then renamed over it:
// a crash leaves the old index or the new one, never half of one.
bool writeAtomically(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        if (fs::create_directories(folder, ec)) ::chmod(folder.c_str(), 0700);
        if (ec) return false;
    }
    std::string hidden = ".";
    hidden += file.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (folder / hidden).string();
    const int fd = ::mkstemp(temp.data());  // creates the file with mode 0600
    if (fd < 0) return false;
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

CostService::Index read(const fs::path& file) {
    const auto bytes = readWholeFile(file);
    if (!bytes) return {};
    return CostService::decodeIndex(*bytes).value_or(CostService::Index{});
}

bool write(const fs::path& file, const CostService::Index& index) {
    return writeAtomically(file, CostService::encodeIndex(index));
}

}  // namespace orvane::CostIndexFile
