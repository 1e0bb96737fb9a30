// The fixed colours and sizes that the data model hands to every view: the
// interface colours, the project palette, the session status colours, the
// terminal's colours, tints and candidate fonts, and the pane-title size.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/model/color.hpp"

namespace orvane {

// The interface colours every screen shares.
namespace Theme {
inline constexpr Color windowBackground{0.045, 0.047, 0.055, 1};
inline constexpr Color workspaceBackground{0.03, 0.032, 0.038, 0.22};
inline constexpr Color sidebarBackground{0.02, 0.021, 0.027, 0.1};
inline constexpr Color panelBackground{0.06, 0.062, 0.072, 0.92};
inline constexpr Color cardFill{1, 1, 1, 0.055};
inline constexpr Color hairline{1, 1, 1, 0.07};
inline constexpr Color textPrimary{0.94, 0.945, 0.96, 1};
inline constexpr Color textSecondary{0.58, 0.6, 0.65, 1};
inline constexpr Color accent{0.82, 0.996, 0.09, 1};
inline constexpr Color blue{0.42, 0.66, 1.0, 1};
inline constexpr Color green{0.42, 0.84, 0.57, 1};
inline constexpr Color amber{1.0, 0.73, 0.28, 1};
inline constexpr Color red{0.97, 0.44, 0.44, 1};
inline constexpr Color gold{0.92, 0.78, 0.42, 1};
}  // namespace Theme

// Each component, alpha too, moved `fraction` of the way toward `other`.
[[nodiscard]] constexpr Color blended(const Color& base, const Color& other, double fraction) {
    return {base.red + (other.red - base.red) * fraction, base.green + (other.green - base.green) * fraction,
            base.blue + (other.blue - base.blue) * fraction,
            base.opacity + (other.opacity - base.opacity) * fraction};
}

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

// The 16 system colours of the terminal, by ANSI index (black, red, green,
// yellow, blue, magenta, cyan, white, then their bright forms). Each but
// black stands out 4.5 : 1 or more from the terminal's background, tinted or
// not, so that coloured listings read on it.
inline constexpr std::array<Color, 16> terminalSystemColors{{
    {0x2a / 255.0, 0x2d / 255.0, 0x33 / 255.0},
    {0xef / 255.0, 0x5b / 255.0, 0x5b / 255.0},
    {0x5f / 255.0, 0xcf / 255.0, 0x6f / 255.0},
    {0xe5 / 255.0, 0xc1 / 255.0, 0x5a / 255.0},
    {0x5c / 255.0, 0x9c / 255.0, 0xf5 / 255.0},
    {0xc6 / 255.0, 0x78 / 255.0, 0xdd / 255.0},
    {0x4f / 255.0, 0xc1 / 255.0, 0xd6 / 255.0},
    {0xc8 / 255.0, 0xcc / 255.0, 0xd4 / 255.0},
    {0x7f / 255.0, 0x85 / 255.0, 0x90 / 255.0},
    {0xff / 255.0, 0x7b / 255.0, 0x7b / 255.0},
    {0x7e / 255.0, 0xe0 / 255.0, 0x8a / 255.0},
    {0xf5 / 255.0, 0xd7 / 255.0, 0x7a / 255.0},
    {0x82 / 255.0, 0xb4 / 255.0, 0xff / 255.0},
    {0xdc / 255.0, 0x9c / 255.0, 0xf0 / 255.0},
    {0x7a / 255.0, 0xd8 / 255.0, 0xe8 / 255.0},
    {1, 1, 1},
}};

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
    Color tinted = blended(base, terminalTints[static_cast<std::size_t>(*tintIndex)].color, 0.45);
    tinted.opacity = 0.38;
    return tinted;
}

// The bright dot that stands for a tint: the tint 55 % of the way to white.
// Callers check the index; one outside the table gives white.
[[nodiscard]] constexpr Color tintSwatchColor(int tintIndex) {
    constexpr Color white{1, 1, 1, 1};
    if (tintIndex < 0 || tintIndex >= static_cast<int>(terminalTints.size())) return white;
    return blended(terminalTints[static_cast<std::size_t>(tintIndex)].color, white, 0.55);
}

// The families a terminal may be set to, in the order the settings offer
// them; only the installed ones are shown. The last four are the ones Linux
// distributions ship.
inline constexpr std::array<std::string_view, 16> terminalFontCandidates{{
    "SF Mono", "Menlo", "Monaco", "JetBrains Mono", "Fira Code", "Cascadia Code", "IBM Plex Mono",
    "Source Code Pro", "Hack", "Iosevka", "Victor Mono", "Berkeley Mono", "DejaVu Sans Mono",
    "Liberation Mono", "Noto Sans Mono", "Ubuntu Mono",
}};

// Pane titles grow a little on wide screens: the primary screen's logical
// width, none when there is no screen.
[[nodiscard]] constexpr double headerFontSize(std::optional<double> primaryScreenWidth) {
    if (!primaryScreenWidth) return 10.5;
    if (*primaryScreenWidth >= 2400) return 12.5;
    if (*primaryScreenWidth >= 1700) return 11.25;
    return 10.5;
}

}  // namespace orvane
