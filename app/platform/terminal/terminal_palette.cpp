/*
 * Turns a palette index into a colour by looking it up in a 256-entry table, computed in full on
 * the first call and kept for later ones.
 */
#include "app/platform/terminal/terminal_palette.hpp"

#include <array>
#include <cmath>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

int channel(double fraction) { return static_cast<int>(std::lround(fraction * 255)); }

std::array<QRgb, 256> buildPalette() {
    std::array<QRgb, 256> out{};
    for (std::size_t i = 0; i < terminalSystemColors.size(); ++i) {
        const Color& c = terminalSystemColors[i];
        out[i] = qRgb(channel(c.red), channel(c.green), channel(c.blue));
    }
    // Steps are uneven: 0, then 95 to 255 in forties. Index 208 is i = 192, so levels 5, 2, 0 give
    // (255, 135, 0).
    auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
    for (int i = 0; i < 216; ++i) {
        out[static_cast<std::size_t>(16 + i)] = qRgb(level(i / 36), level((i / 6) % 6), level(i % 6));
    }
    for (int i = 0; i < 24; ++i) {
        int grey = 8 + 10 * i;
        out[static_cast<std::size_t>(232 + i)] = qRgb(grey, grey, grey);
    }
    return out;
}

}  // namespace

QColor terminalPaletteColor(int index) {
    static const std::array<QRgb, 256> palette = buildPalette();
    // The mask keeps the lookup in bounds: 256 wraps to entry 0, and -1 to 255.
    return QColor::fromRgb(palette[static_cast<std::size_t>(index & 0xff)]);
}

}  // namespace orvane
