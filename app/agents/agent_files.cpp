/*
 * Reads and replaces files through plain POSIX calls and reports a failed write as the step that
 * failed with its errno. A caller that writes first runs createMissingFolders for the parent, then
 * replaceKeepingMode, which resolves links, swaps the file and sets its mode. readPrefixAt stands
 * apart and works from an already open folder.
 */
#include "app/agents/agent_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "app/platform/unique_fd.hpp"
#include "core/foundation/text.hpp"

namespace orvane::AgentFiles {
namespace {

// The final target of a chain of links; nothing for a loop or a chain too
// long to follow.
std::optional<std::filesystem::path> finalTarget(std::filesystem::path file) {
    // The bound ends a loop such as a -> b -> a.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // A failing lstat also returns the path, so a link to a file that does not exist yet still
        // names the place to create it.
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target);
        // readlink cuts a long target silently, so a full buffer counts as truncated.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        // A relative target counts from the link's folder: /h/c/s.json linking to ../d/s.json
        // gives /h/c/../d/s.json.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return std::nullopt;
}

}  // namespace

Existing read(const std::filesystem::path& file) {
    BoundedRead got = readFileBounded(file, settingsCap);
    switch (got.status) {
    case BoundedRead::Status::ok: return {Existing::State::read, std::move(got.bytes)};
    case BoundedRead::Status::missing: return {Existing::State::missing, {}};
    default: return {Existing::State::unusable, {}};
    }
}

std::optional<FileFailure> createMissingFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    // Collects the deepest folder first: with only /h present, /h/a/b gives /h/a/b, then /h/a. The
    // loop below runs backwards to create parents first.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) break;
        if (errno != ENOENT) return FileFailure{"stat", errno};
        missing.push_back(at);
        // The root is its own parent, so the walk would not end without this.
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST means the folder appeared since the walk, which is no failure.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return FileFailure{"mkdir", errno};
        // The umask may have taken bits away; nothing beyond 0700 was asked.
        if (::chmod(it->c_str(), 0700) != 0) return FileFailure{"chmod", errno};
    }
    return std::nullopt;
}

std::optional<FileFailure> replaceKeepingMode(const std::filesystem::path& file, std::string_view bytes,
                                              unsigned newFileMode) {
    const auto target = finalTarget(file);
    if (!target) return FileFailure{"stat", ELOOP};
    struct stat info {};
    // Taken before the replacement, after which the old mode is gone.
    const bool existed = ::stat(target->c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (auto failure = replaceFileAtomically(*target, bytes)) return failure;
    // The new file is 0600 until here: never wider than the old one was.
    const auto mode = static_cast<mode_t>(existed ? info.st_mode & 07777 : newFileMode & 0777);
    if (mode != 0600 && ::chmod(target->c_str(), mode) != 0) return FileFailure{"chmod", errno};
    return std::nullopt;
}

std::optional<std::string> readPrefixAt(int folder, const char* name, std::size_t cap) {
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    // Checks the opened file itself, not a name that may since point elsewhere.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // One byte past the cap shows whether the cut falls inside a character.
    std::string bytes(std::min<std::size_t>(cap, static_cast<std::size_t>(info.st_size)) + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // With cap 4, "abcé" is five bytes and the cut would split é, so "abc" is left.
    if (got > cap) bytes.resize(text::utf8Prefix(bytes, cap).size());
    return bytes;
}

}  // namespace orvane::AgentFiles
