#include "core/sessions/agent_settings.hpp"

#include <algorithm>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::AgentSettings {
namespace {

template <class Read>
std::optional<std::string> firstHit(std::span<const std::optional<std::string>> texts, Read read) {
    json::Parser parser;
    for (const auto& text : texts) {
        if (!text) continue;
        const auto element = parser.parse(*text);
        const auto object = element ? json::asObject(*element) : std::nullopt;
        if (!object) continue;
        if (auto value = read(*object)) return std::string(*value);
    }
    return std::nullopt;
}

// The value up to a "#" that is not inside a quoted string.
std::string_view withoutComment(std::string_view value) {
    char quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote != 0) {
            if (c == '\\' && quote == '"') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            return value.substr(0, i);
        }
    }
    return value;
}

}  // namespace

std::optional<std::string> claudeSetting(std::string_view key, std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, [&](const json::Object& o) { return json::string(o, key); });
}

std::optional<std::string> claudePermissionMode(std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, [](const json::Object& o) -> std::optional<std::string_view> {
        const auto permissions = json::object(o, "permissions");
        return permissions ? json::string(*permissions, "defaultMode") : std::nullopt;
    });
}

std::optional<std::string> codexConfigValue(std::string_view key, std::string_view configText) {
    constexpr std::string_view blanks = " \t\r";
    std::size_t start = 0;
    while (start <= configText.size()) {
        std::size_t end = configText.find('\n', start);
        if (end == std::string_view::npos) end = configText.size();
        const std::string_view line = text::trimAscii(configText.substr(start, end - start), blanks);
        start = end + 1;
        // Keys under a table are not the agent's top-level settings.
        if (line.starts_with('[')) return std::nullopt;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (text::trimAscii(line.substr(0, equals), blanks) != key) continue;
        std::string_view value = text::trimAscii(withoutComment(line.substr(equals + 1)), blanks);
        value = text::trimAscii(value, "\"");
        return std::string(value);
    }
    return std::nullopt;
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
    if (configText) settings.model = codexConfigValue("model", *configText);
    if (!settings.model) {
        const auto visible = std::ranges::find_if(catalog, [](const CodexModel& m) { return m.visible; });
        if (visible != catalog.end()) settings.model = visible->slug;
    }
    std::optional<std::string> effort;
    if (configText) effort = codexConfigValue("model_reasoning_effort", *configText);
    if (!effort && settings.model) {
        const auto entry = std::ranges::find_if(catalog, [&](const CodexModel& m) { return m.slug == *settings.model; });
        if (entry != catalog.end() && !entry->defaultEffort.empty()) effort = entry->defaultEffort;
    }
    settings.effort = effort.value_or(std::string(codexDefaultEffort));
    return settings;
}

}  // namespace orvane::AgentSettings
