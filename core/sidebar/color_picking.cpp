/*
 * Maps between a project's colour, pointer positions in a spectrum and typed hex text. Positions
 * are reduced to fractions from 0 to 1, so a drag past an edge stays at that edge. Nothing here
 * changes the project.
 */
#include "core/sidebar/color_picking.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/theme.hpp"

namespace orvane {

namespace {

double fraction(double position, double length) {
    // The negated test catches zero, negative and NaN lengths before the division. A NaN position
    // needs its own test because clamp would pass it through.
    if (!(length > 0) || std::isnan(position)) return 0;
    return std::clamp(position / length, 0.0, 1.0);
}

}  // namespace

bool paletteSwatchSelected(const Project& project, int index) {
    if (project.customColorHex) return false;
    std::int64_t wrapped = project.colorIndex % static_cast<std::int64_t>(projectPalette.size());
    // In C++ the remainder keeps the sign of the index: -1 stays -1 and becomes the last swatch
    // here.
    if (wrapped < 0) wrapped += static_cast<std::int64_t>(projectPalette.size());
    return wrapped == index;
}

std::optional<Color> customSwatchColor(const Project& project) {
    if (!project.customColorHex) return std::nullopt;
    return rgbFromHex(*project.customColorHex);
}

std::optional<HSB> syncedHSB(const Project& project) {
    if (project.customColorHex) return hsbFromHex(*project.customColorHex);
    return hsbFromHex(hexFromRGB(color(project)));
}

namespace SpectrumGeometry {

SaturationBrightness pick(double x, double y, double width, double height) {
    return {fraction(x, width), 1 - fraction(y, height)};
}

double pickHue(double x, double width) { return fraction(x, width); }

double hueThumbX(double hue, double width) {
    // On so narrow a bar the lower bound below would exceed the upper, which clamp does not allow,
    // so the thumb sits in the middle.
    if (width <= 2 * hueThumbRadius) return std::max(width, 0.0) / 2;
    const double h = std::isnan(hue) ? 0 : hue;
    return std::clamp(h * width, hueThumbRadius, width - hueThumbRadius);
}

}  // namespace SpectrumGeometry

std::string filterHexText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (out.size() == 6) break;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'F')) out += upper;
    }
    return out;
}

HexCommit commitHexText(std::string_view text, std::string_view currentHex) {
    if (text == currentHex) return {};
    if (auto hsb = hsbFromHex(text)) return {HexCommit::Kind::apply, *hsb};
    return {HexCommit::Kind::restore, {}};
}

}  // namespace orvane
