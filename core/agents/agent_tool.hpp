// The three agent command-line tools the program can detect, install and
// log in, and the install and login states it keeps for each. The table is
// fixed: an install or login only ever runs a command line from it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/session_kind.hpp"

namespace orvane {

struct AgentTool {
    std::string_view id;              // key in the tool states
    std::string_view name;            // shown to the user
    std::string_view binary;          // looked up on the login shell's PATH
    std::string_view installCommand;  // a shell command line
    std::optional<SessionKind> sessionKind;
    // Absent where the agent's own start-up leads the login.
    std::optional<std::string_view> loginCommand;

    bool operator==(const AgentTool&) const = default;

    // Claude Code, Codex, Gemini CLI: the probe order and the search order.
    [[nodiscard]] static std::span<const AgentTool> all();
    [[nodiscard]] static const AgentTool* withId(std::string_view id);
    [[nodiscard]] static const AgentTool* withBinary(std::string_view binary);
    // The first row running sessions of `kind`; none for shell and service.
    [[nodiscard]] static const AgentTool* forKind(SessionKind kind);
};

struct ToolState {
    enum class Case { installed, checking, missing, installing };
    Case state = Case::checking;
    std::optional<std::string> version;  // only with installed

    [[nodiscard]] static ToolState installed(std::optional<std::string> version = std::nullopt) {
        return {Case::installed, std::move(version)};
    }
    [[nodiscard]] static ToolState checking() { return {Case::checking, std::nullopt}; }
    [[nodiscard]] static ToolState missing() { return {Case::missing, std::nullopt}; }
    [[nodiscard]] static ToolState installing() { return {Case::installing, std::nullopt}; }

    // The version counts only for installed.
    bool operator==(const ToolState& other) const {
        return state == other.state && (state != Case::installed || version == other.version);
    }
};

enum class AuthState { checking, connected, notConnected };

}  // namespace orvane
