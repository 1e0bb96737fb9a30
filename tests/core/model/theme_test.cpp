#include "core/model/theme.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

TEST(Theme, TerminalBackground) {
    const Color untinted{0.035, 0.037, 0.045, 0.28};
    EXPECT_EQ(terminalBackground(std::nullopt), untinted);
    EXPECT_EQ(terminalBackground(-1), untinted);
    EXPECT_EQ(terminalBackground(6), untinted);

    const Color blue = terminalBackground(0);
    EXPECT_NEAR(blue.red, 0.035 * 0.55 + 0.1 * 0.45, 1e-12);
    EXPECT_NEAR(blue.green, 0.037 * 0.55 + 0.16 * 0.45, 1e-12);
    EXPECT_NEAR(blue.blue, 0.045 * 0.55 + 0.3 * 0.45, 1e-12);
    EXPECT_EQ(blue.opacity, 0.38);
    EXPECT_NEAR(terminalBackground(5).green, 0.037 * 0.55 + 0.18 * 0.45, 1e-12);
}

// The swatch is the tint 55 % of the way to white, so it reads on the dark
// chrome; an index outside the table is white rather than a fault.
TEST(Theme, TintSwatch) {
    struct Case {
        int index;
        Color expected;
    };
    const Case cases[] = {
        {0, {0.595, 0.622, 0.685, 1}},
        {3, {0.649, 0.622, 0.5725, 1}},
        {5, {0.5725, 0.631, 0.64, 1}},
        {-1, {1, 1, 1, 1}},
        {6, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const Color got = tintSwatchColor(c.index);
        EXPECT_NEAR(got.red, c.expected.red, 1e-12) << c.index;
        EXPECT_NEAR(got.green, c.expected.green, 1e-12) << c.index;
        EXPECT_NEAR(got.blue, c.expected.blue, 1e-12) << c.index;
        EXPECT_EQ(got.opacity, 1.0) << c.index;
    }
}

// Both bounds belong to the larger size.
TEST(Theme, HeaderFontSize) {
    struct Case {
        std::optional<double> width;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, 10.5}, {1280, 10.5}, {1699.9, 10.5}, {1700, 11.25},
        {2399, 11.25},        {2400, 12.5}, {5120, 12.5},
    };
    for (const auto& c : cases) EXPECT_EQ(headerFontSize(c.width), c.expected) << c.width.value_or(-1);
}

// Every system colour but black reads on the terminal's background, as it
// is drawn over the window, with and without each tint.
TEST(Theme, SystemColoursReadOnTheTerminalBackground) {
    std::vector<std::optional<int>> tints{std::nullopt};
    for (int i = 0; i < static_cast<int>(terminalTints.size()); ++i) tints.emplace_back(i);
    for (const auto& tint : tints) {
        const Color background = composited(terminalBackground(tint), Theme::windowBackground);
        for (std::size_t i = 1; i < terminalSystemColors.size(); ++i) {
            EXPECT_GE(contrastRatio(terminalSystemColors[i], background), 4.5)
                << "colour " << i << ", tint " << tint.value_or(-1);
        }
    }
}

TEST(Color, ContrastRatio) {
    const Color black{0, 0, 0};
    const Color white{1, 1, 1};
    EXPECT_NEAR(contrastRatio(white, black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(white, white), 1.0, 1e-9);
    // xterm's blue on the near-black background: the listing nobody could read.
    EXPECT_LT(contrastRatio({0, 0, 238 / 255.0}, terminalBaseBackground), 2.5);
    EXPECT_EQ(composited({1, 1, 1, 0.5}, black), (Color{0.5, 0.5, 0.5, 1}));
}

}  // namespace
}  // namespace orvane
