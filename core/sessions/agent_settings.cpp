/*
 * Works out the model, effort and permission mode a session starts with, from settings text, the
 * launch command and the Codex catalogue. Each Claude value is searched for on its own through the
 * texts in order, so the model may come from one file and the effort from another. The launch
 * command is asked for the mode before the files are. For Codex the model must be settled first,
 * because the default effort is looked up by it. A value that no source gives stays absent.
 */
#include "core/sessions/agent_settings.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agents/claude_settings.hpp"
#include "core/agents/codex_config.hpp"

namespace orvane::AgentSettings {
namespace {

// The session reads settings.json through the same reader as the
// configuration, so both agree on what a file holds.
template <class Read>
std::optional<std::string> firstHit(std::span<const std::optional<std::string>> texts, Read read) {
    // An absent text, one that does not parse and one without the value are all passed over alike,
    // so a broken file does not hide the ones after it.
    for (const auto& text : texts) {
        if (!text) continue;
        const auto settings = ClaudeSettings::parseObject(*text);
        if (!settings) continue;
        if (auto value = read(*settings)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> launchMode(std::string_view command) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < command.size();) {
        const std::size_t start = command.find_first_not_of(" \t", i);
        if (start == std::string_view::npos) break;
        // The last word has no blank after it; min turns npos into the end of the command.
        const std::size_t end = std::min(command.find_first_of(" \t", start), command.size());
        words.push_back(command.substr(start, end - start));
        i = end;
    }
    // A later flag overrides an earlier one: "--permission-mode plan
    // --dangerously-skip-permissions" ends as bypassPermissions. The two-word form consumes its
    // value, so that word is not read as a flag, and it is ignored when nothing follows. The 18 is
    // the length of "--permission-mode=".
    std::optional<std::string> mode;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (w == "--dangerously-skip-permissions") mode = std::string(bypassPermissionMode);
        else if (w == "--permission-mode" && i + 1 < words.size()) mode = std::string(words[++i]);
        else if (w.starts_with("--permission-mode=")) mode = std::string(w.substr(18));
    }
    return mode;
}

}  // namespace

std::optional<std::string> claudeSetting(std::string_view key, std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, [&](const nlohmann::json& o) { return ClaudeSettings::stringValue(o, key); });
}

std::optional<std::string> claudePermissionMode(std::span<const std::optional<std::string>> texts) {
    return firstHit(texts, ClaudeSettings::permissionMode);
}

Claude claude(std::span<const std::optional<std::string>> texts, std::string_view command) {
    Claude settings;
    settings.model = claudeSetting("model", texts);
    settings.effort = claudeSetting("effortLevel", texts);
    // "effortLevel" in any text wins over "effort" in all of them, even over one in an earlier
    // text.
    if (!settings.effort) settings.effort = claudeSetting("effort", texts);
    auto mode = launchMode(command);
    if (!mode) mode = claudePermissionMode(texts);
    // The agent's "manual" is its default mode under another name.
    if (mode == "manual") mode = std::string(defaultPermissionMode);
    settings.permissionMode = std::move(mode);
    // Reads the stored field because mode has just been moved from. It comes after the "manual"
    // renaming and reflects the mode finally chosen.
    settings.bypassInCycle = settings.permissionMode == bypassPermissionMode;
    return settings;
}

std::optional<std::string> claudeEffortOnScreen(std::span<const std::string> rows) {
    constexpr std::string_view marker = " \xC2\xB7 /effort";
    constexpr std::string_view known[] = {"low", "medium", "high", "xhigh", "max"};
    // Searched from the bottom up, so the lowest row that states a known effort wins.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const std::size_t at = row->find(marker);
        if (at == std::string::npos) continue;
        std::string_view before = std::string_view(*row).substr(0, at);
        while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
        const std::size_t space = before.rfind(' ');
        // From "◐ medium · /effort" the text before the marker is "◐ medium", and its last word is
        // the effort. A word outside the known list does not end the search; the rows above are
        // still tried.
        const std::string_view word = space == std::string_view::npos ? before : before.substr(space + 1);
        if (std::ranges::find(known, word) != std::end(known)) return std::string(word);
    }
    return std::nullopt;
}

Codex codex(const std::optional<std::string>& configText, std::span<const CodexModel> catalog) {
    Codex settings;
    // A configured model is kept even when the catalogue does not list it; it then has no default
    // effort to fall back on.
    if (configText) settings.model = CodexConfig::value(*configText, CodexConfig::modelKey);
    if (!settings.model) {
        const auto visible = std::ranges::find_if(catalog, [](const CodexModel& m) { return m.visible; });
        if (visible != catalog.end()) settings.model = visible->slug;
    }
    std::optional<std::string> effort;
    if (configText) effort = CodexConfig::value(*configText, CodexConfig::effortKey);
    if (!effort && settings.model) {
        const auto entry = std::ranges::find_if(catalog, [&](const CodexModel& m) { return m.slug == *settings.model; });
        // An empty default counts as none, so the effort stays absent and is never an empty
        // string.
        if (entry != catalog.end() && !entry->defaultEffort.empty()) effort = entry->defaultEffort;
    }
    settings.effort = std::move(effort);
    return settings;
}

}  // namespace orvane::AgentSettings
