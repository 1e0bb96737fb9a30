#include "app/sessions/agent_settings_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform/unique_fd.hpp"

namespace orvane::AgentSettingsFiles {
namespace {

// Settings files are small; a larger one is no settings file.
constexpr std::size_t kCap = 4u << 20;

// A regular file of at most kCap bytes; a FIFO or device never blocks.
std::optional<std::string> readSmall(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kCap)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::vector<std::optional<std::string>> claudeSettingsTexts(const std::string& workingDirectory,
                                                            const std::string& home) {
    return {
        readSmall(workingDirectory + "/.claude/settings.local.json"),
        readSmall(workingDirectory + "/.claude/settings.json"),
        readSmall(home + "/.claude/settings.json"),
    };
}

std::optional<std::string> codexConfigText(const std::string& home) { return readSmall(home + "/.codex/config.toml"); }

std::vector<CodexModel> codexCatalog(const std::string& home) {
    const auto bytes = readSmall(home + "/.codex/models_cache.json");
    return bytes ? CodexPicker::parse(*bytes) : std::vector<CodexModel>{};
}

}  // namespace orvane::AgentSettingsFiles
