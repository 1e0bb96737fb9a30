// The agents' own settings as a session reads them once at its start: the
// model, the reasoning effort and the permission mode from Claude's
// settings.json files and from Codex's config.toml and model catalogue. The
// files come in as their text (absent when unreadable); nothing here reads
// them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/usage/codex_picker.hpp"

namespace orvane::AgentSettings {

inline constexpr std::string_view defaultPermissionMode = "default";
inline constexpr std::string_view bypassPermissionMode = "bypassPermissions";

// The string value of a top-level key of the first settings text that is a
// JSON object holding it as a string; texts in precedence order (the
// project's settings.local.json, its settings.json, the user's settings.json).
[[nodiscard]] std::optional<std::string> claudeSetting(std::string_view key,
                                                       std::span<const std::optional<std::string>> texts);
// permissions.defaultMode, in the same precedence.
[[nodiscard]] std::optional<std::string> claudePermissionMode(std::span<const std::optional<std::string>> texts);

// What a session knows at launch; a value nothing states is absent (shown
// as unknown) until the agent's transcript or screen states it: the agent
// itself may start otherwise than a guessed default (in auto mode, with
// another effort).
struct Claude {
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::string> permissionMode;
    // The user may cycle into bypassPermissions.
    bool bypassInCycle = false;
    bool operator==(const Claude&) const = default;
};
// The mode the command line starts Claude in ("--permission-mode X",
// "--dangerously-skip-permissions") wins over the settings'.
[[nodiscard]] Claude claude(std::span<const std::optional<std::string>> texts, std::string_view command = {});

// The effort Claude's screen states under its input box ("◐ medium ·
// /effort"); nothing when no row states a known effort.
[[nodiscard]] std::optional<std::string> claudeEffortOnScreen(std::span<const std::string> rows);

struct Codex {
    std::optional<std::string> model;
    std::optional<std::string> effort;
    bool operator==(const Codex&) const = default;
};
// The configured model, else the catalogue's first visible one; the
// configured effort, else the model's default effort in the catalogue.
[[nodiscard]] Codex codex(const std::optional<std::string>& configText, std::span<const CodexModel> catalog);

}  // namespace orvane::AgentSettings
