// Colours of the data model as plain sRGB fractions, so that the logic
// library can pick and compare them; the views turn them into their own
// colour type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1.0;

    bool operator==(const Color&) const = default;
};

// A colour written as six hexadecimal digits (either case), after trimming
// everything that is neither a letter nor a digit from both ends ("#FF8800"
// reads as FF8800); nothing for any other text.
[[nodiscard]] std::optional<Color> rgbFromHex(std::string_view text);

// Hue as a fraction of the full turn (0 and 1 are both red), saturation and
// brightness of the HSB (HSV) model, each in 0…1.
struct HSB {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;

    bool operator==(const HSB&) const = default;
};

// rgbFromHex, then the standard RGB to HSB conversion (hue 0 for a grey,
// and in 0…1 otherwise).
[[nodiscard]] std::optional<HSB> hsbFromHex(std::string_view text);
// Six upper-case hex digits; each channel times 255, halves rounded away
// from zero (so a half grey is 808080). Values outside 0…1 are clamped and a
// hue of 1 or more wraps.
[[nodiscard]] std::string hexFromHSB(const HSB& hsb);
// The same rounding for sRGB components; opacity is ignored.
[[nodiscard]] std::string hexFromRGB(const Color& color);

// The WCAG contrast ratio of two opaque colours (1 to 21); opacity is ignored.
[[nodiscard]] double contrastRatio(const Color& a, const Color& b);
// `over` laid at its opacity on the opaque `under`.
[[nodiscard]] Color composited(const Color& over, const Color& under);

}  // namespace orvane
