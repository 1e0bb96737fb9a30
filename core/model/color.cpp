#include "core/model/color.hpp"

#include <algorithm>
#include <cstddef>

#include "core/foundation/text.hpp"

namespace orvane {

std::optional<Color> rgbFromHex(std::string_view text) {
    // Trimming is by Unicode letters and digits, scalar by scalar.
    std::size_t begin = text.size(), end = 0;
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

}  // namespace orvane
