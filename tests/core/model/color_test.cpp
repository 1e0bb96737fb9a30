/*
 * Checks the conversion between hex colour texts and hue, saturation and brightness, each on a
 * scale from 0 to 1. Parsing refuses malformed text, while writing accepts any numbers and brings
 * them into range; the palette test then runs both in turn.
 */
#include "core/model/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

// The tolerance absorbs rounding in fractions such as 1/3, yet is far smaller than one step of a
// colour byte.
void expectNear(const HSB& got, const HSB& want, const std::string& name) {
    EXPECT_NEAR(got.hue, want.hue, 1e-12) << name;
    EXPECT_NEAR(got.saturation, want.saturation, 1e-12) << name;
    EXPECT_NEAR(got.brightness, want.brightness, 1e-12) << name;
}

TEST(Color, HsbFromHex) {
    // For FFBA47 the channels are 255, 186 and 71. Their spread is 184, so saturation is 184/255
    // and hue is (186 - 71) / 184 / 6, which is 0.625 / 6.
    struct Case {
        const char* name;
        const char* text;
        HSB want;
    } cases[] = {
        {"grey has no hue or saturation", "808080", {0, 0, 128 / 255.0}},
        {"red is hue 0", "FF0000", {0, 1, 1}},
        {"green, with a number sign", "#00ff00", {1 / 3.0, 1, 1}},
        {"blue", "0000FF", {2 / 3.0, 1, 1}},
        {"magenta stays below 1", "FF00FF", {5 / 6.0, 1, 1}},
        {"amber of the palette", "FFBA47", {0.625 / 6, 184 / 255.0, 1}},
        {"black", "000000", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto got = hsbFromHex(c.text);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(got) << c.name;
        expectNear(*got, c.want, c.name);
    }
    // Too few digits, too many and inner spaces are all refused rather than repaired.
    for (const char* bad : {"", "zz", "80808", "8080801", "80 80 80"}) EXPECT_EQ(hsbFromHex(bad), std::nullopt) << bad;
}

TEST(Color, HexFromHSB) {
    // A hue of -0.25 wraps to 0.75, halfway between blue and magenta, so red is 127.5 and rounds
    // up to 80.
    struct Case {
        HSB hsb;
        const char* want;
    } cases[] = {
        {{0, 0, 0.5}, "808080"},  // 127.5 rounds up, not to 7F
        {{1, 1, 1}, "FF0000"},    // a full turn is red again
        {{0, 1, 1}, "FF0000"},
        {{0.1, 0.5, 0.8}, "CCA366"},
        {{0.3, 1, 0}, "000000"},
        {{0.7, 0, 1}, "FFFFFF"},
        {{1 / 3.0, 1, 1}, "00FF00"},
        {{5 / 6.0, 1, 1}, "FF00FF"},
        {{-0.25, 2, 1}, "8000FF"},  // out of range: wrapped hue, clamped saturation
        {{NAN, NAN, NAN}, "000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexFromHSB(c.hsb), c.want) << c.hsb.hue << " " << c.hsb.saturation << " " << c.hsb.brightness;
    }
}

// The picker starts from a palette colour's digits; they survive the trip
// through hue, saturation and brightness.
TEST(Color, PaletteTextsRoundTrip) {
    // Must follow the order of projectPalette and have an entry for each of its colours, since the
    // loop runs to the palette's size.
    const char* texts[] = {"6BA8FF", "BA8FFF", "6BD691", "FFBA47", "F7859E",
                           "5CCFDB", "FF945C", "8F94FA", "F56B6B", "CCB88C"};
    for (std::size_t i = 0; i < projectPalette.size(); ++i) {
        EXPECT_EQ(hexFromRGB(projectPalette[i]), texts[i]) << i;
        auto hsb = hsbFromHex(texts[i]);
        ASSERT_TRUE(hsb);
        EXPECT_EQ(hexFromHSB(*hsb), texts[i]) << i;
    }
}

}  // namespace
}  // namespace orvane
