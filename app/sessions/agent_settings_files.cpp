/*
 * Loads the agents' settings as raw text and the Codex catalogue as parsed models, with every read
 * going through one size-limited helper.
 */
#include "app/sessions/agent_settings_files.hpp"

#include "app/platform/files.hpp"

namespace orvane::AgentSettingsFiles {
namespace {

// Settings files are small; a larger one is no settings file.
constexpr std::size_t kCap = 4u << 20;

std::optional<std::string> readSmall(const std::string& path) {
    BoundedRead read = readFileBounded(path, kCap);
    if (read.status != BoundedRead::Status::ok) return std::nullopt;
    // The move is needed: returning a member of a local would otherwise copy the bytes.
    return std::move(read.bytes);
}

}  // namespace

std::vector<std::optional<std::string>> claudeSettingsTexts(const std::string& workingDirectory,
                                                            const std::string& home) {
    // The list has three entries whatever is on disk, so a text's position tells which file it
    // came from.
    return {
        readSmall(workingDirectory + "/.claude/settings.local.json"),
        readSmall(workingDirectory + "/.claude/settings.json"),
        readSmall(home + "/.claude/settings.json"),
    };
}

std::optional<std::string> codexConfigText(const std::string& home) { return readSmall(home + "/.codex/config.toml"); }

std::vector<CodexModel> codexCatalog(const std::string& home) {
    const auto bytes = readSmall(home + "/.codex/models_cache.json");
    // No file gives an empty list, not an error.
    return bytes ? CodexPicker::parse(*bytes) : std::vector<CodexModel>{};
}

}  // namespace orvane::AgentSettingsFiles
