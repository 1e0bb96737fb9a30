// How many cells a character takes, from ICU's Unicode data (East Asian
// Width, Emoji_Presentation), and how it joins the grapheme cluster before
// it: combining marks, variation selectors, skin tones, ZWJ sequences and
// flag pairs take no cell of their own. Qt-free.
//
// The width rule, as today's terminals and the agents' own width libraries
// (Node's string-width under Ink, Rust's unicode-width under ratatui) count,
// so that the boxes an agent draws line up:
// - East Asian Wide and Fullwidth characters, and characters with
//   Emoji_Presentation, take two cells; other printable characters one.
// - A cluster takes the cells of its first character, never the sum of its
//   parts: combining marks, ZWJ and what follows it, a flag's second half
//   take none.
// - The emoji form of a narrow character takes two: VS16 (U+FE0F) after a
//   character with the Emoji property ("✔️", "❤️", "1️⃣"), or a skin tone
//   (U+1F3FB to U+1F3FF) after an Emoji_Modifier_Base ("☝🏽").
// - Format characters (ZWSP U+200B, WORD JOINER U+2060, bidi marks) take
//   none but are kept with the cell before them; SOFT HYPHEN takes one.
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

[[nodiscard]] constexpr bool isSkinTone(char32_t ch) { return ch >= 0x1F3FB && ch <= 0x1F3FF; }

// Whether `mark`, joining a cluster that starts with `base`, asks for the
// two-cell emoji form of it.
[[nodiscard]] bool widensToEmoji(char32_t base, char32_t mark);

}  // namespace orvane::terminal
