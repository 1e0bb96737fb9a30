#include "core/agents/claude_settings.hpp"

#include "core/foundation/json.hpp"

namespace orvane::ClaudeSettings {

std::optional<nlohmann::json> parseObject(std::string_view text) {
    // nlohmann's objects are ordered maps, so keys come out sorted and a
    // repeated key keeps its last value.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> stringValue(const nlohmann::json& settings, std::string_view key) {
    if (!settings.is_object()) return std::nullopt;
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> model(const nlohmann::json& settings) { return stringValue(settings, "model"); }

std::optional<std::string> effort(const nlohmann::json& settings) {
    if (auto level = stringValue(settings, "effortLevel")) return level;
    return stringValue(settings, "effort");
}

std::optional<std::string> permissionMode(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::nullopt;
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end()) return std::nullopt;
    return stringValue(*permissions, "defaultMode");
}

void setString(nlohmann::json& settings, std::string_view key, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    if (value) {
        settings[std::string(key)] = *value;
    } else {
        settings.erase(std::string(key));
    }
}

void setEffort(nlohmann::json& settings, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    settings.erase("effort");
    setString(settings, "effortLevel", value);
}

void setPermissionMode(nlohmann::json& settings, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    nlohmann::json permissions = nlohmann::json::object();
    if (const auto found = settings.find("permissions"); found != settings.end() && found->is_object())
        permissions = *found;
    setString(permissions, "defaultMode", value);
    if (permissions.empty()) {
        settings.erase("permissions");
    } else {
        settings["permissions"] = std::move(permissions);
    }
}

std::string serialise(const nlohmann::json& settings) { return json::dump(settings, 2); }

}  // namespace orvane::ClaudeSettings
