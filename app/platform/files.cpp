#include "app/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "app/platform/unique_fd.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

FileFailure failure(const char* step, int error = errno) { return FileFailure{step, error}; }

std::optional<FileFailure> makeFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // mkdir's mode passes through the umask, which may even take the
        // owner's right to go on creating inside.
        if (::chmod(folder.c_str(), 0700) != 0) return failure("chmod");
        return std::nullopt;
    }
    const int error = errno;
    if (error != EEXIST) return failure("mkdir", error);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return failure("stat");
    if (!S_ISDIR(st.st_mode)) return failure("mkdir", ENOTDIR);
    return std::nullopt;
}

std::optional<FileFailure> writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("write");
        if (n == 0) return failure("write", EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// The temporary file's writing steps; the caller removes it on failure.
std::optional<FileFailure> fillTemporary(UniqueFd fd, std::string_view bytes, Durability durability) {
    // mkstemp's 0600 passes through the umask; the mode is set outright.
    if (::fchmod(fd.get(), 0600) != 0) return failure("chmod");
    if (auto failed = writeAll(fd.get(), bytes)) return failed;
    if (durability == Durability::synced && ::fsync(fd.get()) != 0) return failure("fsync");
    // close reports a write that failed late (a full or remote disk).
    if (::close(fd.release()) != 0) return failure("close");
    return std::nullopt;
}

}  // namespace

std::optional<FileFailure> ensurePrivateFolder(const fs::path& folder) {
    if (folder.empty()) return failure("mkdir", ENOENT);
    fs::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (prefix == prefix.root_path()) continue;
        if (auto failed = makeFolder(prefix)) return failed;
    }
    // A sticky folder is shared by every user (/tmp): a file of ours may sit
    // in it, but the folder is not ours to close.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0) return std::nullopt;
    if (::chmod(folder.c_str(), 0700) != 0) return failure("chmod");
    return std::nullopt;
}

std::optional<FileFailure> replaceFileAtomically(const fs::path& file, std::string_view bytes, Durability durability) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and named after its file, so that a crash's leftover is plain to see.
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) return failure("open");
    std::optional<FileFailure> failed = fillTemporary(std::move(fd), bytes, durability);
    if (!failed && ::rename(temp.c_str(), file.c_str()) != 0) failed = failure("rename");
    if (failed) {
        ::unlink(temp.c_str());
        return failed;
    }
    if (durability == Durability::cache) return std::nullopt;
    // The rename itself lasts only once the folder is on disk.
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return failure("open");
    // Some file systems cannot sync a folder; the rename stands there as it is.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) return failure("fsync");
    return std::nullopt;
}

std::size_t removeStaleTemporaries(const fs::path& folder) {
    // The name mkostemp makes of ".<file>.XXXXXX".
    const auto isTemporary = [](std::string_view name) {
        if (name.size() < 9 || name.front() != '.' || name[1] == '.' || name[name.size() - 7] != '.') return false;
        return std::all_of(name.end() - 6, name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    };
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!isTemporary(name) || !it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

BoundedRead readFileBounded(const fs::path& file, std::size_t cap) {
    BoundedRead result;
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.status = BoundedRead::Status::missing;
        } else {
            result.error = errno;
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = BoundedRead::Status::notRegular;
        return result;
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > cap) {
        result.status = BoundedRead::Status::tooLarge;
        return result;
    }
    // One byte past the cap shows a file that grew since fstat.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > cap) {
                result.status = BoundedRead::Status::tooLarge;
                return result;
            }
            const std::size_t past = cap == SIZE_MAX ? cap : cap + 1;
            bytes.resize(std::min(past, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = errno;
            return result;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    result.status = BoundedRead::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

std::optional<OpenedFile> openRegularFile(const std::filesystem::path& file) {
    OpenedFile opened{UniqueFd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))};
    if (!opened.fd.valid() || ::fstat(opened.fd.get(), &opened.info) != 0 || !S_ISREG(opened.info.st_mode))
        return std::nullopt;
    return opened;
}

std::string readFileAt(int fd, off_t offset, std::size_t maxBytes) {
    std::string bytes(maxBytes, '\0');
    std::size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::pread(fd, bytes.data() + got, maxBytes - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace orvane
