// Colours of the data model as plain sRGB fractions, so that the logic
// library can pick and compare them; the views turn them into their own
// colour type.
#pragma once

#include <optional>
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

}  // namespace orvane
