/*
 * Asks ICU about a code point and packs its width and cluster flags into one byte, keeping the
 * bytes below 0x20000 in a table. The table is filled once, at static initialisation or at an
 * earlier lookup. Cluster measuring starts from the first character's byte, and later marks can
 * only widen one cell to two.
 */
#include "app/platform/terminal/char_width.hpp"

#include <unicode/uchar.h>

#include <array>
#include <memory>

namespace orvane::terminal {
namespace {

std::uint8_t computeInfo(char32_t ch) {
    using B = CharInfo::Bit;
    if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0)) return B::Ignorable;
    const auto c = static_cast<UChar32>(ch);
    std::uint8_t bits = 0;
    if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) bits |= B::Pictographic;
    if (u_hasBinaryProperty(c, UCHAR_EMOJI)) bits |= B::Emoji;
    // SOFT HYPHEN is a format character, but terminals (and wcwidth) give
    // it a cell.
    if (ch == 0xAD) return 1;
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        // ZWJ is itself a format character, so it must return before the U_FORMAT_CHAR test, which
        // would drop its Joiner bit.
        case U_GCB_ZWJ: return bits | B::Extends | B::Joiner;
        case U_GCB_EXTEND:
        case U_GCB_SPACING_MARK:
        case U_GCB_V:
        case U_GCB_T: return bits | B::Extends;
        // Breaks rather than returns: the first half of a flag still needs its width from below.
        case U_GCB_REGIONAL_INDICATOR: bits |= B::Regional; break;
        case U_GCB_CONTROL: return B::Ignorable;
        default: break;
    }
    if (u_charType(c) == U_FORMAT_CHAR) return B::Ignorable;
    const auto eaw = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    const bool wide = eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION);
    return static_cast<std::uint8_t>(bits | (wide ? 2 : 1));
}

const std::uint8_t* buildTable() {
    static const std::unique_ptr<std::uint8_t[]> built = [] {
        auto t = std::make_unique<std::uint8_t[]>(detail::kInfoTableSize);
        for (char32_t c = 0; c < detail::kInfoTableSize; ++c) t[c] = computeInfo(c);
        return t;
    }();
    return built.get();
}

}  // namespace

namespace detail {

// Built before main: the table is ready before any screen reads it, and
// reading it needs no guard.
const std::uint8_t* infoTable = buildTable();

CharInfo charInfoSlow(char32_t ch) {
    // Another file's static initialiser may get here while infoTable is still null; buildTable()
    // then fills the table early.
    if (ch < kInfoTableSize) return {buildTable()[ch]};
    if (ch > 0x10FFFF) return {CharInfo::Ignorable};
    return {computeInfo(ch)};
}

}  // namespace detail

bool widensToEmoji(char32_t base, char32_t mark) {
    if (mark == kVariationSelector16) return charInfo(base).has(CharInfo::Emoji);
    return isSkinTone(mark) && u_hasBinaryProperty(static_cast<UChar32>(base), UCHAR_EMOJI_MODIFIER_BASE);
}

int clusterWidth(std::u32string_view cluster) {
    if (cluster.empty()) return 0;
    int width = charInfo(cluster[0]).width();
    for (char32_t c : cluster.substr(1)) {
        // U+2764 followed by U+FE0F goes from 1 to 2; a width of 0 or 2 stays.
        if (width == 1 && widensToEmoji(cluster[0], c)) width = 2;
    }
    return width;
}

}  // namespace orvane::terminal
