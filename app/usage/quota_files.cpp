/*
 * Reads the quota data that the two tools leave on disk and turns it into values, with an empty
 * optional where nothing usable was found. Credentials are read whole under a size cap, while
 * rollout logs are read only at their ends. For the logs, a listing per day feeds the choice of
 * the newest files, and each chosen tail is parsed and merged into one latest reading.
 */
#include "app/usage/quota_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>
#include <system_error>

#include "app/platform/files.hpp"
#include "app/platform/unique_fd.hpp"
#include "core/activity/usage/codex_rollouts.hpp"

namespace orvane::QuotaFiles {
namespace {

// A credentials document is a few kilobytes.
constexpr std::size_t kCredentialsCap = 1 << 20;

// Joins seconds and nanoseconds into one number: 100 s and 500000000 ns give 100.5. Nothing is
// returned if stat fails.
std::optional<double> modifiedSeconds(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

}  // namespace

std::optional<ClaudeCredential> readClaudeCredentials(const std::filesystem::path& home) {
    const BoundedRead read = readFileBounded(home / ClaudeUsage::credentialsFile, kCredentialsCap);
    if (read.status != BoundedRead::Status::ok) return std::nullopt;
    return ClaudeUsage::readCredentials(read.bytes);
}

std::optional<Tail> readTail(const std::filesystem::path& file, std::size_t bytes) {
    const auto opened = openRegularFile(file);
    if (!opened) return std::nullopt;
    const auto size = static_cast<std::size_t>(std::max<off_t>(opened->info.st_size, 0));
    // One byte more than asked when the file is longer: whether it is a line
    // feed tells whether the tail begins on a whole line.
    const bool cut = size > bytes;
    // For a 1000-byte file and 100 bytes asked, length is 101 and the read starts at offset 899. A
    // file of exactly 100 bytes is not cut and is read from 0.
    const std::size_t length = cut ? bytes + 1 : size;
    Tail tail;
    tail.cut = cut;
    tail.bytes = readFileAt(opened->fd.get(), static_cast<off_t>(size - length), length);
    return tail;
}

std::optional<CodexQuota> readCodexQuota(const std::filesystem::path& home, Date now, const Calendar& calendar) {
    const std::filesystem::path sessions = home / CodexRollouts::sessionsFolder;
    auto list = [&](const std::string& day) {
        std::vector<CodexRollouts::Candidate> files;
        std::error_code error;
        // The error_code forms do not throw on a missing day folder: the loop just never runs. An
        // error while stepping ends it and keeps the files found so far.
        std::filesystem::directory_iterator it(sessions / day, error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!CodexRollouts::isRollout(name)) continue;
            files.push_back({it->path().string(), modifiedSeconds(it->path())});
        }
        return files;
    };
    std::optional<CodexQuota> kept;
    for (const std::string& path : CodexRollouts::newest(CodexRollouts::collect(now, calendar, list))) {
        const auto tail = readTail(path, CodexRollouts::tailBytes);
        // A log that cannot be opened, or one without a reading, is passed over and the remaining
        // ones still count.
        if (!tail) continue;
        const auto lines = CodexRollouts::tailLines(tail->bytes, tail->cut);
        if (auto reading = CodexQuota::parseRollout(lines)) CodexRollouts::keepLatest(kept, std::move(*reading));
    }
    return kept;
}

}  // namespace orvane::QuotaFiles
