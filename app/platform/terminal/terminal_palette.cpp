#include "app/platform/terminal/terminal_palette.hpp"

#include <array>

namespace orvane {
namespace {

constexpr std::array<QRgb, 16> kSystem{
    0xff000000, 0xffcd0000, 0xff00cd00, 0xffcdcd00, 0xff0000ee, 0xffcd00cd, 0xff00cdcd, 0xffe5e5e5,
    0xff7f7f7f, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff5c5cff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

std::array<QRgb, 256> buildPalette() {
    std::array<QRgb, 256> out{};
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = kSystem[static_cast<std::size_t>(i)];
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
    return QColor::fromRgb(palette[static_cast<std::size_t>(index & 0xff)]);
}

}  // namespace orvane
