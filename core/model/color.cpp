/*
 * Converts colours between hex text, RGB fractions and HSB, and measures and blends them. Both
 * text readers share rgbFromHex, and hexFromHSB ends in hexFromRGB, so parsing and rounding to
 * bytes are each done in one place.
 */
#include "core/model/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/foundation/text.hpp"

namespace orvane {

std::optional<Color> rgbFromHex(std::string_view text) {
    // Trimming is by Unicode letters and digits, scalar by scalar.
    std::size_t begin = text.size(), end = 0;
    // Positions are bytes: "#FF8800" gives begin 1 and end 7. The step is at least one byte, so
    // the loop ends whatever length decodeScalar reports.
    for (std::size_t pos = 0; pos < text.size();) {
        auto d = text::decodeScalar(text, pos);
        std::size_t next = pos + std::max<std::size_t>(d.length, 1);
        if (text::isAlphanumeric(d.scalar)) {
            if (begin == text.size()) begin = pos;
            end = next;
        }
        pos = next;
    }
    if (begin >= end || end - begin != 6) return std::nullopt;
    auto hex = text.substr(begin, 6);
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        int hi = text::hexDigitValue(hex[2 * i]), lo = text::hexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = hi * 16 + lo;
    }
    return Color{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0};
}

std::optional<HSB> hsbFromHex(std::string_view text) {
    auto rgb = rgbFromHex(text);
    if (!rgb) return std::nullopt;
    const double r = rgb->red, g = rgb->green, b = rgb->blue;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    HSB out;
    out.brightness = max;
    out.saturation = max > 0 ? delta / max : 0;
    if (delta > 0) {
        double sector = 0;
        // Exact comparison works because max is a copy of one of the three. FF8800 gives sector
        // 0.533 and hue 0.089; FF0088 gives -0.533, moved up to 5.467, and hue 0.911.
        if (max == r) {
            sector = (g - b) / delta;
            if (sector < 0) sector += 6;
        } else if (max == g) {
            sector = (b - r) / delta + 2;
        } else {
            sector = (r - g) / delta + 4;
        }
        out.hue = sector / 6;
    }
    return out;
}

namespace {

// clamp would let NaN through to lround, whose result for it is unspecified.
double unit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

// std::lround rounds halves away from zero, as the stored texts expect.
int byteOf(double component) { return static_cast<int>(std::lround(unit(component) * 255.0)); }

}  // namespace

std::string hexFromRGB(const Color& color) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (double c : {color.red, color.green, color.blue}) {
        const int v = byteOf(c);
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

std::string hexFromHSB(const HSB& hsb) {
    const double s = unit(hsb.saturation);
    const double v = unit(hsb.brightness);
    // Subtracting the floor wraps negative hues too: -0.25 becomes 0.75.
    double h = std::isfinite(hsb.hue) ? hsb.hue - std::floor(hsb.hue) : 0;
    h *= 6;
    // A hue just below zero can wrap to exactly 1, making h 6; the remainder brings it back to
    // sector 0.
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    // p is the lowest channel; across a sector q falls and t rises. Hue 0.0889 at full saturation
    // and brightness has sector 0 and t 0.533, which gives FF8800.
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    Color c;
    switch (sector) {
    case 0: c = {v, t, p}; break;
    case 1: c = {q, v, p}; break;
    case 2: c = {p, v, t}; break;
    case 3: c = {p, q, v}; break;
    case 4: c = {t, p, v}; break;
    default: c = {v, p, q}; break;
    }
    return hexFromRGB(c);
}

namespace {

// Undoes the sRGB curve before weighting. The weights add up to 1, so white has 1 and black 0, and
// contrastRatio gives 1.05 / 0.05 = 21 for them.
double relativeLuminance(const Color& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

double contrastRatio(const Color& a, const Color& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color composited(const Color& over, const Color& under) {
    const double a = std::clamp(over.opacity, 0.0, 1.0);
    return {over.red * a + under.red * (1 - a), over.green * a + under.green * (1 - a),
            over.blue * a + under.blue * (1 - a), 1};
}

}  // namespace orvane
