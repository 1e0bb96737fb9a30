/*
 * Pure functions for the tour's drawings and key caps; presetKeys builds on shortcutKeys to
 * separate shared modifiers from each preset's own key.
 */
#include "core/settings/tour_mock_rules.hpp"

#include <algorithm>
#include <cmath>


namespace orvane::TourMockRules {

// Jumps from 0.05 at zero to just above 0.15 for the smallest positive value, so any activity
// stands out; 1 gives 0.75.
double heatCellOpacity(double value) { return value == 0 ? 0.05 : 0.15 + 0.6 * value; }

double fillWidth(double track, double fraction, double minimum) { return std::max(track * fraction, minimum); }

std::string percentText(double percentage) {
    if (!std::isfinite(percentage)) return "0%";
    // Keeps the value within what the integer cast can hold; 99.9 gives "99%" and -0.5 gives "0%".
    const double clamped = std::clamp(percentage, -1e9, 1e9);
    return std::to_string(static_cast<long long>(std::trunc(clamped))) + "%";
}

std::optional<TextRange> highlightRange(std::string_view line, std::string_view word) {
    if (word.empty()) return std::nullopt;
    const std::size_t at = line.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    return TextRange{at, word.size()};
}

std::vector<std::string> shortcutKeys(std::string_view shortcut) {
    std::vector<std::string> keys;
    std::size_t from = 0;
    while (from < shortcut.size()) {
        // A "+" right where a key starts is the key itself.
        std::size_t plus = shortcut.find('+', from + 1);
        // For "Ctrl++" the first search stops at 4 and yields "Ctrl"; the next starts at 6, past
        // the second "+", finds none and yields "+".
        if (plus == std::string_view::npos) plus = shortcut.size();
        keys.emplace_back(shortcut.substr(from, plus - from));
        from = plus + 1;
    }
    return keys;
}

PresetKeys presetKeys(std::span<const std::string_view> shortcuts) {
    PresetKeys out;
    for (std::string_view shortcut : shortcuts) {
        std::vector<std::string> keys = shortcutKeys(shortcut);
        if (keys.empty()) continue;
        out.keys.push_back(keys.back());
        keys.pop_back();
        // Size 1 means the first non-empty shortcut; modifiers of later ones are dropped, so all
        // are expected to share them.
        if (out.keys.size() == 1) out.modifiers = std::move(keys);
    }
    return out;
}

}  // namespace orvane::TourMockRules
