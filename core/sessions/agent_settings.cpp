#include "core/sessions/agent_settings.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/agents/claude_settings.hpp"
#include "core/agents/codex_config.hpp"

namespace orvane::AgentSettings {
namespace {

// The session reads settings.json through the same reader as the
// configuration, so both agree on what a file holds.
template <class Read>
std::optional<std::string> firstHit(std::span<const std::optional<std::string>> texts, Read read) {
    for (const auto& text : texts) {
        if (!text) continue;
        const auto settings = ClaudeSettings::parseObject(*text);
        if (!settings) continue;
        if (auto value = read(*settings)) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> claudeSetting(std::string_view key, std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, [&](const nlohmann::json& o) { return ClaudeSettings::stringValue(o, key); });
}

std::optional<std::string> claudePermissionMode(std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, ClaudeSettings::permissionMode);
}

Claude claude(std::span<const std::optional<std::string>> texts) {
    Claude settings;
    settings.model = claudeSetting("model", texts);
    auto effort = claudeSetting("effortLevel", texts);
    if (!effort) effort = claudeSetting("effort", texts);
    settings.effort = effort.value_or(std::string(claudeDefaultEffort));
    std::string mode = claudePermissionMode(texts).value_or(std::string(defaultPermissionMode));
    // The agent's "manual" is its default mode under another name.
    if (mode == "manual") mode = defaultPermissionMode;
    settings.permissionMode = std::move(mode);
    settings.bypassInCycle = settings.permissionMode == bypassPermissionMode;
    return settings;
}

Codex codex(const std::optional<std::string>& configText, std::span<const CodexModel> catalog) {
    Codex settings;
    if (configText) settings.model = CodexConfig::value(*configText, CodexConfig::modelKey);
    if (!settings.model) {
        const auto visible = std::ranges::find_if(catalog, [](const CodexModel& m) { return m.visible; });
        if (visible != catalog.end()) settings.model = visible->slug;
    }
    std::optional<std::string> effort;
    if (configText) effort = CodexConfig::value(*configText, CodexConfig::effortKey);
    if (!effort && settings.model) {
        const auto entry = std::ranges::find_if(catalog, [&](const CodexModel& m) { return m.slug == *settings.model; });
        if (entry != catalog.end() && !entry->defaultEffort.empty()) effort = entry->defaultEffort;
    }
    settings.effort = effort.value_or(std::string(codexDefaultEffort));
    return settings;
}

}  // namespace orvane::AgentSettings
