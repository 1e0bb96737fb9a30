// SGR: what a colour or attribute change does to the pen. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/platform/terminal/terminal_cell.hpp"
#include "app/platform/terminal/vt_parser.hpp"

namespace orvane::terminal {

// Every SGR parameter, sub-parameters and the rarer attributes included.
void applySgr(const VtParams& ps, Style& pen);

namespace sgr_detail {

// The pen as two words: the text and background colours, then the flags,
// the underline colour and the link.
static_assert(offsetof(Style, fg) == 0 && offsetof(Style, bg) == 4 && offsetof(Style, flags) == 8 &&
              offsetof(Style, underlineColor) == 10 && offsetof(Style, link) == 14);
inline constexpr std::uint64_t kLowColor = 0xFFFFFFFFu;
// What a reset keeps: the link and the protection, which are no look.
inline constexpr std::uint64_t kKeptOnReset = (std::uint64_t{0xFFFF} << 48) | Style::Protected;

[[nodiscard]] constexpr std::uint64_t indexedWord(unsigned index) {
    return static_cast<std::uint64_t>(Color::Kind::Indexed) | (std::uint64_t{index & 0xFFu} << 8);
}
[[nodiscard]] constexpr std::uint64_t rgbWord(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint64_t>(Color::Kind::Rgb) | (std::uint64_t{r} << 8) | (std::uint64_t{g} << 16) | (std::uint64_t{b} << 24);
}

}  // namespace sgr_detail

// The usual colour changes (resets, bold and the like, the 16 colours, 256
// colours and RGB, without sub-parameters) applied to the pen as two words
// and stored whole: the screen reads the pen back as words on the text that
// follows, which would stall on stores of its single fields. False, with the
// pen untouched, for anything else: applySgr() takes those.
[[nodiscard, gnu::always_inline]] inline bool applyPlainSgr(const VtParams& ps, Style& pen) {
    using namespace sgr_detail;
    const int n = ps.count;
    if (n > 5) return false;
    for (int i = 1; i < n; ++i) {
        if (ps.sub[i]) return false;
    }
    std::uint64_t w0, w1;
    std::memcpy(&w0, &pen, 8);
    std::memcpy(&w1, reinterpret_cast<const unsigned char*>(&pen) + 8, 8);
    if (n == 0) {
        w0 = 0;
        w1 &= kKeptOnReset;
    }
    auto value = [&ps](int i) { return ps.values[i] < 0 ? 0 : ps.values[i]; };
    for (int i = 0; i < n; ++i) {
        const int p = value(i);
        const auto from = [p](int first) { return static_cast<unsigned>(p - first); };
        if (p == 0) {
            w0 = 0;
            w1 &= kKeptOnReset;
        } else if (from(30) < 8) {
            w0 = (w0 & ~kLowColor) | indexedWord(from(30));
        } else if (from(40) < 8) {
            w0 = (w0 & kLowColor) | (indexedWord(from(40)) << 32);
        } else if (from(90) < 8) {
            w0 = (w0 & ~kLowColor) | indexedWord(from(90) + 8);
        } else if (from(100) < 8) {
            w0 = (w0 & kLowColor) | (indexedWord(from(100) + 8) << 32);
        } else if (p == 39) {
            w0 &= ~kLowColor;
        } else if (p == 49) {
            w0 &= kLowColor;
        } else if (p == 38 || p == 48) {
            // 38;5;n and 38;2;r;g;b; a colour out of range changes nothing.
            const int shift = p == 38 ? 0 : 32;
            const int mode = ps.values[i + 1 < n ? i + 1 : i];
            if (i + 2 < n && mode == 5) {
                const int index = value(i + 2);
                if (index <= 255) w0 = (w0 & ~(kLowColor << shift)) | (indexedWord(static_cast<unsigned>(index)) << shift);
                i += 2;
            } else if (i + 4 < n && mode == 2) {
                const int r = value(i + 2), g = value(i + 3), b = value(i + 4);
                if (r <= 255 && g <= 255 && b <= 255) {
                    w0 = (w0 & ~(kLowColor << shift)) |
                         (rgbWord(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b)) << shift);
                }
                i += 4;
            } else {
                return false;
            }
        } else {
            std::uint64_t set = 0, clear = 0;
            switch (p) {
                case 1: set = Style::Bold; break;
                case 2: set = Style::Dim; break;
                case 3: set = Style::Italic; break;
                case 4:
                    clear = Style::UnderlineMask;
                    set = Style::SingleUnderline << Style::UnderlineShift;
                    break;
                case 5:
                case 6: set = Style::Blink; break;
                case 7: set = Style::Reverse; break;
                case 8: set = Style::Hidden; break;
                case 9: set = Style::Strike; break;
                case 22: clear = Style::Bold | Style::Dim; break;
                case 23: clear = Style::Italic; break;
                case 24: clear = Style::UnderlineMask; break;
                case 25: clear = Style::Blink; break;
                case 27: clear = Style::Reverse; break;
                case 28: clear = Style::Hidden; break;
                case 29: clear = Style::Strike; break;
                default: return false;
            }
            w1 = (w1 & ~clear) | set;
        }
    }
    std::memcpy(static_cast<void*>(&pen), &w0, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&pen) + 8, &w1, 8);
    return true;
}

}  // namespace orvane::terminal
