// The fixed colours that the data model hands to every view: the project
// palette, the session status colours and the terminal's colours.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/model/color.hpp"

namespace orvane {

inline constexpr std::array<Color, 10> projectPalette{{
    {0.42, 0.66, 1.0},
    {0.73, 0.56, 1.0},
    {0.42, 0.84, 0.57},
    {1.0, 0.73, 0.28},
    {0.97, 0.52, 0.62},
    {0.36, 0.81, 0.86},
    {1.0, 0.58, 0.36},
    {0.56, 0.58, 0.98},
    {0.96, 0.42, 0.42},
    {0.8, 0.72, 0.55},
}};

inline constexpr Color readyStatusColor{0.52, 0.54, 0.60};
inline constexpr Color workingStatusColor{0.42, 0.66, 1.0};
inline constexpr Color waitingStatusColor{1.0, 0.73, 0.28};
inline constexpr Color finishedStatusColor{0.42, 0.84, 0.57};
inline constexpr Color failedStatusColor{0.97, 0.44, 0.44};

inline constexpr Color terminalForegroundColor{0.93, 0.935, 0.95};
inline constexpr Color terminalBaseBackground{0.035, 0.037, 0.045};

struct TerminalTint {
    std::string_view nameKey;
    Color color;
};
// Dark on purpose: a tint only shifts the near-black background.
inline constexpr std::array<TerminalTint, 6> terminalTints{{
    {"tint.blue", {0.1, 0.16, 0.3}},
    {"tint.purple", {0.17, 0.11, 0.28}},
    {"tint.green", {0.07, 0.19, 0.13}},
    {"tint.amber", {0.22, 0.16, 0.05}},
    {"tint.pink", {0.23, 0.09, 0.15}},
    {"tint.cyan", {0.05, 0.18, 0.2}},
}};

// Always translucent, so the window shows through: the base colour at 0.28,
// or blended 45 % toward a tint of the table at 0.38; an index outside the
// table counts as none.
[[nodiscard]] constexpr Color terminalBackground(std::optional<int> tintIndex) {
    const Color base = terminalBaseBackground;
    if (!tintIndex || *tintIndex < 0 || *tintIndex >= static_cast<int>(terminalTints.size())) {
        return {base.red, base.green, base.blue, 0.28};
    }
    const Color tint = terminalTints[static_cast<std::size_t>(*tintIndex)].color;
    constexpr double f = 0.45;
    return {base.red + (tint.red - base.red) * f, base.green + (tint.green - base.green) * f,
            base.blue + (tint.blue - base.blue) * f, 0.38};
}

}  // namespace orvane
