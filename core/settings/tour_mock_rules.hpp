// The few sums and text rules of the tour's pictures and key caps: the
// heat-map cells' strength, the bars' fill widths, which part of a diff line
// is marked, and the keys of a shortcut as the menu table writes it, so the
// caps never drift from what is bound.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::TourMockRules {

// A cell of value 0 stays faintly visible.
[[nodiscard]] double heatCellOpacity(double value);
// A bar `track` wide filled `fraction` of the way, never narrower than `minimum`.
[[nodiscard]] double fillWidth(double track, double fraction, double minimum = 0);
// The percentage as a whole number followed by "%", cut, not rounded.
[[nodiscard]] std::string percentText(double percentage);

struct TextRange {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};
// The first occurrence of `word` in `line`, in bytes; nothing for an empty
// word or one that does not occur.
[[nodiscard]] std::optional<TextRange> highlightRange(std::string_view line, std::string_view word);

// "Ctrl+Shift+K" as its keys in the order pressed; "Ctrl+Shift++" ends in "+".
[[nodiscard]] std::vector<std::string> shortcutKeys(std::string_view shortcut);

struct PresetKeys {
    std::vector<std::string> modifiers;  // held for every preset
    std::vector<std::string> keys;       // one per preset, in menu order
    bool operator==(const PresetKeys&) const = default;
};
// The layout presets' shortcuts ("Ctrl+Alt+1" …), in menu order: the
// modifiers of the first, and the last key of each.
[[nodiscard]] PresetKeys presetKeys(std::span<const std::string_view> shortcuts);

}  // namespace orvane::TourMockRules
