// Files of the application's own: private folders, whole-file replacement
// that a crash cannot tear, and reads that a FIFO or a huge file cannot
// stall. Failures are values carrying the step that failed and its errno.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "app/platform/unique_fd.hpp"

namespace orvane {

// Why a file operation failed: the step ("mkdir", "chmod", "open", "write", "fsync", "close",
// "rename", "stat", "read") and errno.
struct FileFailure {
    std::string step;
    int error = 0;
    bool operator==(const FileFailure&) const = default;
};

// Creates every missing folder of `folder` with mode 0700 (whatever the umask); the last folder,
// when it exists already, is set to 0700, unless it is sticky (a shared folder such as /tmp).
[[nodiscard]] std::optional<FileFailure> ensurePrivateFolder(const std::filesystem::path& folder);

// A temporary file in the same folder, every byte written, fsync, rename over `file`, fsync of the
// folder. The new file has mode 0600 whatever the umask. On any failure before the rename the old
// file is whole and the temporary file is removed; a failed fsync of the folder comes after the
// rename (the new file is in place, its survival of a crash unsure). The folder must exist.
// A cache that can be rebuilt skips both fsyncs: readers still see the old file or the new one
// whole, but a crash may leave either, or an empty file, which its reader must take as missing.
enum class Durability { synced, cache };
[[nodiscard]] std::optional<FileFailure> replaceFileAtomically(const std::filesystem::path& file,
                                                               std::string_view bytes,
                                                               Durability durability = Durability::synced);

// Removes the temporary files replaceFileAtomically leaves when the process
// dies between creating and renaming one (".state.json.Ab12Cd"): regular
// files of `folder` named "." + name + "." + six letters or digits. Only
// for folders no other program writes in, while no other instance runs.
// Gives how many went.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);

struct BoundedRead {
    enum class Status { ok, missing, tooLarge, notRegular, failed };
    Status status = Status::failed;
    std::string bytes;  // only with ok
    int error = 0;      // errno with failed
};
// Opens non-blocking (a FIFO or device never blocks), fstat: only a regular file is read, and only
// when its size is at most `cap` bytes (else tooLarge, no bytes). A file that grows past the cap
// while it is read is tooLarge too.
[[nodiscard]] BoundedRead readFileBounded(const std::filesystem::path& file, std::size_t cap);

// A regular file opened for reading, with what fstat said of it.
struct OpenedFile {
    UniqueFd fd;
    struct stat info {};
};
// Opened non-blocking (a FIFO or device never blocks) and checked with
// fstat; none for anything but a regular file.
[[nodiscard]] std::optional<OpenedFile> openRegularFile(const std::filesystem::path& file);
// At most `maxBytes` from `offset` on; a read error ends the bytes there.
[[nodiscard]] std::string readFileAt(int fd, off_t offset, std::size_t maxBytes);

}  // namespace orvane
