/*
 * Checks the small calculations behind the tour's mock screens, from cell opacity and bar widths
 * to highlighted words and shortcut keys. The preset keys are read from the real menu table, so a
 * changed shortcut there shows up here.
 */
#include "core/settings/tour_mock_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/shell/menu_commands.hpp"

namespace orvane::TourMockRules {
namespace {

// The nonzero opacities fit 0.15 + 0.6 × value, so zero with its 0.05 is a case of its own. A bar
// is width × share but not under the minimum: 74 × 0.05 = 3.7 becomes 5.
TEST(TourMockRules, CellsAndBars) {
    EXPECT_DOUBLE_EQ(heatCellOpacity(0), 0.05);
    EXPECT_DOUBLE_EQ(heatCellOpacity(0.5), 0.45);
    EXPECT_DOUBLE_EQ(heatCellOpacity(1.0), 0.75);
    EXPECT_DOUBLE_EQ(fillWidth(74, 1.0, 5), 74);
    EXPECT_DOUBLE_EQ(fillWidth(74, 0.29, 5), 21.46);
    EXPECT_DOUBLE_EQ(fillWidth(74, 0.05, 5), 5);
    EXPECT_DOUBLE_EQ(fillWidth(200, 0.78), 156);
    EXPECT_EQ(percentText(78), "78%");
    EXPECT_EQ(percentText(36.9), "36%");
    // Converting NaN to an integer is undefined in C++, so it needs its own answer.
    EXPECT_EQ(percentText(std::numeric_limits<double>::quiet_NaN()), "0%");
}

// A range is start and length. An empty word would be found at 0 by a plain search, yet must give
// none.
TEST(TourMockRules, HighlightMarksTheFirstOccurrenceOnly) {
    const struct {
        std::string_view line, word;
        std::optional<TextRange> range;
    } cases[] = {
        {"- needsAttention = true", "true", TextRange{19, 4}},
        {"+ needsAttention = false", "false", TextRange{19, 5}},
        {"true = true", "true", TextRange{0, 4}},
        {"+ approvalAnswered = false", "", std::nullopt},
        {"  onChange?()", "true", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(highlightRange(c.line, c.word), c.range) << c.line;
}

// A plus is both separator and possible key, so the last one in Ctrl+Shift++ stays a key. The
// presets' shared modifiers are listed once, beside their five last keys.
TEST(TourMockRules, ShortcutKeysFollowTheMenuTable) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(shortcutKeys("Ctrl+Shift+K"), (Keys{"Ctrl", "Shift", "K"}));
    EXPECT_EQ(shortcutKeys("Ctrl+Shift++"), (Keys{"Ctrl", "Shift", "+"}));
    EXPECT_EQ(shortcutKeys("Ctrl+,"), (Keys{"Ctrl", ","}));
    EXPECT_EQ(shortcutKeys("F1"), (Keys{"F1"}));
    EXPECT_EQ(shortcutKeys(""), Keys{});
    std::vector<std::string_view> presets;
    for (MenuCommand command : {MenuCommand::layoutSingle, MenuCommand::layoutTwoColumns, MenuCommand::layoutTwoRows,
                                MenuCommand::layoutOnePlusTwo, MenuCommand::layoutGrid}) {
        presets.push_back(menuCommandInfo(command).shortcuts.front());
    }
    EXPECT_EQ(presetKeys(presets), (PresetKeys{{"Ctrl", "Alt"}, {"1", "2", "3", "4", "5"}}));
    EXPECT_EQ(presetKeys({}), PresetKeys{});
}

}  // namespace
}  // namespace orvane::TourMockRules
