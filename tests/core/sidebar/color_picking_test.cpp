/*
 * Checks the logic behind the colour picker apart from any drawing. One part derives the marked
 * swatch, the custom colour and the picker position from a project; the others turn pointer
 * positions into colour values and handle the text typed into the hex field. Positions and sizes
 * share one unit, and results run from 0 to 1.
 */
#include "core/sidebar/color_picking.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

Project project(std::int64_t index, std::optional<std::string> hex = std::nullopt) {
    Project p = Project::make("/work/shop", index);
    p.customColorHex = std::move(hex);
    return p;
}

// Returns the index of the marked swatch, or -1 if none is. The expectation inside fails if a
// second one is marked as well.
int markedSwatch(const Project& p) {
    int marked = -1;
    for (int i = 0; i < 10; ++i) {
        if (paletteSwatchSelected(p, i)) {
            EXPECT_EQ(marked, -1);
            marked = i;
        }
    }
    return marked;
}

TEST(ColorPicking, Swatches) {
    // Indexes wrap around the ten palette colours, so 13 marks 3 and -1 marks 9. A custom text
    // switches the palette mark off even if it cannot be read.
    struct Case {
        const char* name;
        Project project;
        int marked;
        std::optional<Color> custom;
        std::optional<HSB> synced;
    } cases[] = {
        {"index 13 is palette 3", project(13), 3, std::nullopt, hsbFromHex("FFBA47")},
        {"negative index wraps", project(-1), 9, std::nullopt, hsbFromHex("CCB88C")},
        {"unreadable custom text marks nothing", project(3, "zz"), -1, std::nullopt, std::nullopt},
        {"custom colour", project(3, "#00ff00"), -1, Color{0, 1, 0}, HSB{1 / 3.0, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markedSwatch(c.project), c.marked) << c.name;
        EXPECT_EQ(customSwatchColor(c.project), c.custom) << c.name;
        ASSERT_EQ(syncedHSB(c.project).has_value(), c.synced.has_value()) << c.name;
        if (c.synced) {
            EXPECT_NEAR(syncedHSB(c.project)->hue, c.synced->hue, 1e-12) << c.name;
            EXPECT_NEAR(syncedHSB(c.project)->saturation, c.synced->saturation, 1e-12) << c.name;
            EXPECT_NEAR(syncedHSB(c.project)->brightness, c.synced->brightness, 1e-12) << c.name;
        }
    }
    // Worked out by hand from FFBA47, without hsbFromHex: (186 - 71) / (255 - 71) = 0.625 of the
    // first sixth of the hue circle.
    EXPECT_NEAR(syncedHSB(project(13))->hue, 0.625 / 6, 1e-12);
}

TEST(ColorPicking, PointerOnTheSquareAndTheBar) {
    using namespace SpectrumGeometry;
    using SB = SaturationBrightness;
    // Points outside are clamped to the edge. Brightness runs upward, so the top is 1 and the
    // bottom 0.
    EXPECT_EQ(pick(-10, -5, 200, 116), (SB{0, 1}));
    EXPECT_EQ(pick(250, 200, 200, 116), (SB{1, 0}));
    EXPECT_EQ(pick(100, 58, 200, 116), (SB{0.5, 0.5}));
    EXPECT_EQ(pick(50, 0, 0, 0), (SB{0, 1}));  // not laid out yet
    EXPECT_EQ(pickHue(150, 200), 0.75);
    EXPECT_EQ(pickHue(-3, 200), 0);
    EXPECT_EQ(pickHue(900, 200), 1);
    // The thumb's centre stays 7 away from both ends, hence 193 on a bar of 200. A bar of 10 has
    // no room for both margins, so the thumb sits in the middle.
    EXPECT_EQ(hueThumbX(0, 200), 7);
    EXPECT_EQ(hueThumbX(1, 200), 193);
    EXPECT_EQ(hueThumbX(0.5, 200), 100);
    EXPECT_EQ(hueThumbX(0.5, 10), 5);
}

TEST(ColorPicking, HexField) {
    // Characters that are not hex digits are dropped before the cut to six, and letters become
    // capitals.
    EXPECT_EQ(filterHexText("#ab12z9"), "AB129");
    EXPECT_EQ(filterHexText("00ff00f"), "00FF00");
    EXPECT_EQ(filterHexText("ZZ é"), "");

    EXPECT_EQ(commitHexText("FF0000", "FF0000").kind, HexCommit::Kind::unchanged);
    // Five digits or none are no colour, so the field goes back to the current one.
    EXPECT_EQ(commitHexText("AB129", "FF0000").kind, HexCommit::Kind::restore);
    EXPECT_EQ(commitHexText("", "FF0000").kind, HexCommit::Kind::restore);
    EXPECT_EQ(commitHexText("00FF00", "FF0000"), (HexCommit{HexCommit::Kind::apply, {1 / 3.0, 1, 1}}));
}

}  // namespace
}  // namespace orvane
