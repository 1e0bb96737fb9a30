// The keystrokes that act on an agent as the user would: the schedules of a
// prompt and of a slash command with menu digits, the sequence that erases
// the user's unsent draft, the steps of Claude's permission-mode cycle, the
// efforts a session offers, and whether the rows show the numbered menu a
// digit picks from. Times are offsets from the moment a command starts.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/codex_picker.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::AgentControl {

inline constexpr std::string_view enterKey = "\r";
inline constexpr std::string_view shiftTab = "\x1B[Z";
inline constexpr char endOfLine = '\x05';  // Ctrl-E
inline constexpr char deleteBack = '\x7F';

inline constexpr std::chrono::milliseconds restoreDelay{400};     // the draft comes back after a prompt
inline constexpr std::chrono::milliseconds afterErase{200};       // a command starts after the erase
inline constexpr std::chrono::milliseconds perCharacter{30};
inline constexpr std::chrono::milliseconds beforeEnter{250};
inline constexpr std::chrono::milliseconds menuOpens{600};        // first digit after the Enter
inline constexpr std::chrono::milliseconds perDigit{400};

struct Keystroke {
    std::chrono::milliseconds at{0};
    std::string text;
    // A menu digit: typed only when the menu shows it.
    std::optional<int> menuDigit;
    bool operator==(const Keystroke&) const = default;
};

// Typing on the user's behalf needs an input box on screen that holds at
// most one line (nothing: no box found).
[[nodiscard]] bool acceptsTyping(const std::optional<std::string>& draft);

// Ctrl-E, then one DEL per character (not per byte) of the draft.
[[nodiscard]] std::string eraseSequence(std::string_view draft);

// The text and Enter at once, the draft erased before it and typed back
// restoreDelay later.
[[nodiscard]] std::vector<Keystroke> promptSchedule(std::string_view text, std::string_view draft);

// The command character by character, Enter, then each menu number, the
// draft erased before and typed back after.
[[nodiscard]] std::vector<Keystroke> slashCommandSchedule(std::string_view command, std::span<const int> digits,
                                                          std::string_view draft);

// Claude's own Shift+Tab order; bypassPermissions last, when the user may
// cycle into it.
[[nodiscard]] std::vector<std::string> permissionModeCycle(bool bypassInCycle);

// How many Shift+Tabs lead from `current` (absent: "default") to `target`:
// 1 to n - 1; nothing when either is outside the cycle or they are equal.
[[nodiscard]] std::optional<int> permissionSteps(const std::optional<std::string>& current, std::string_view target,
                                                 std::span<const std::string> cycle);

// Codex: the model's efforts in the catalogue, else every effort Codex
// knows; every other kind the common five.
[[nodiscard]] std::vector<std::string> availableEfforts(SessionKind kind, const std::optional<std::string>& model,
                                                        std::span<const CodexModel> catalog);

// The effort a Codex pick ends on: the asked one when the model offers it,
// else the model's default, else nothing.
[[nodiscard]] std::optional<std::string> codexEffortToRecord(std::string_view model,
                                                             const std::optional<std::string>& effort,
                                                             std::span<const CodexModel> catalog);

// The rows show a numbered menu holding entries 1 to `digit` in order (each
// row "N. text", after an optional selection marker).
[[nodiscard]] bool showsMenuEntry(std::span<const std::string> rows, int digit);

}  // namespace orvane::AgentControl
