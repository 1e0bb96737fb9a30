// The agents' own settings files a session reads once when it starts: the
// Claude settings.json files of the project and of the user, Codex's
// config.toml and model catalogue. Only reads; a missing, unreadable or
// oversized file counts as absent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/activity/usage/codex_picker.hpp"

namespace orvane::AgentSettingsFiles {

// The project's settings.local.json and settings.json, then the user's
// settings.json, in that order.
[[nodiscard]] std::vector<std::optional<std::string>> claudeSettingsTexts(const std::string& workingDirectory,
                                                                          const std::string& home);
[[nodiscard]] std::optional<std::string> codexConfigText(const std::string& home);
[[nodiscard]] std::vector<CodexModel> codexCatalog(const std::string& home);

}  // namespace orvane::AgentSettingsFiles
