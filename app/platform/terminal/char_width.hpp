// How many cells a character takes, from ICU's Unicode data (East Asian
// Width, Emoji_Presentation), and how it joins the grapheme cluster before
// it: combining marks, variation selectors, skin tones, ZWJ sequences and
// flag pairs take no cell of their own. Qt-free.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane::terminal {

struct CharInfo {
    enum Bit : std::uint8_t {
        WidthMask = 3,
        Extends = 1 << 2,       // joins the cluster before it
        Joiner = 1 << 3,        // ZWJ: the next pictograph joins too
        Pictographic = 1 << 4,  // Extended_Pictographic
        Regional = 1 << 5,      // a regional indicator, half of a flag
        Emoji = 1 << 6,         // VS16 makes it an emoji, two cells wide
        Ignorable = 1 << 7,     // no width and nothing to draw
    };
    std::uint8_t bits = 1;

    // 0 for a character that extends a cluster or is ignored; else 1 or 2.
    [[nodiscard]] int width() const { return bits & WidthMask; }
    [[nodiscard]] bool has(Bit b) const { return (bits & b) != 0; }
};

namespace detail {
// The first two planes, where nearly all text and every emoji lives, come
// from a table built on first use; the rest from ICU each time.
constexpr char32_t kInfoTableSize = 0x20000;
extern const std::uint8_t* infoTable;
[[nodiscard]] CharInfo charInfoSlow(char32_t ch);
}  // namespace detail

[[nodiscard]] inline CharInfo charInfo(char32_t ch) {
    if (ch < detail::kInfoTableSize && detail::infoTable != nullptr) return {detail::infoTable[ch]};
    return detail::charInfoSlow(ch);
}

// The cells a whole grapheme cluster takes: its first character's width,
// or two when VS16 asks for the emoji form; never the sum of its parts.
[[nodiscard]] int clusterWidth(std::u32string_view cluster);

// Whether `next` belongs to the cluster that ends with `last`, given
// whether that cluster ends with a ZWJ and how many regional indicators
// it holds.
[[nodiscard]] inline bool joinsCluster(CharInfo next, bool afterJoiner, int regionalCount) {
    if (next.has(CharInfo::Extends)) return true;
    if (afterJoiner && next.has(CharInfo::Pictographic)) return true;
    return regionalCount == 1 && next.has(CharInfo::Regional);
}

constexpr char32_t kVariationSelector16 = 0xFE0F;

}  // namespace orvane::terminal
