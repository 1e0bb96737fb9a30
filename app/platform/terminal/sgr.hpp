// SGR: what a colour or attribute change does to the pen. Qt-free.
#pragma once

#include <bit>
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


// One parameter of the usual colour changes (all but 38 and 48) applied to
// the pen's two words; false for a parameter it does not know.
[[nodiscard]] inline bool applyPlainCode(int p, std::uint64_t& w0, std::uint64_t& w1) {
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
    return true;
}

inline void loadPen(const Style& pen, std::uint64_t& w0, std::uint64_t& w1) {
    std::memcpy(&w0, &pen, 8);
    std::memcpy(&w1, reinterpret_cast<const unsigned char*>(&pen) + 8, 8);
}
inline void storePen(Style& pen, std::uint64_t w0, std::uint64_t w1) {
    std::memcpy(static_cast<void*>(&pen), &w0, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&pen) + 8, &w1, 8);
}

// A parameter of one to three digits from `p`, and the byte after it,
// which it steps over; false for an empty or longer one, or one the
// chunk's end cuts.
[[nodiscard]] inline bool readNumber(const char*& p, const char* end, unsigned& value, unsigned char& next) {
    if (end - p < 2) return false;
    unsigned v = static_cast<unsigned char>(p[0]) - static_cast<unsigned>('0');
    if (v >= 10) return false;
    unsigned d = static_cast<unsigned char>(p[1]) - static_cast<unsigned>('0');
    if (d >= 10) {
        next = static_cast<unsigned char>(p[1]);
        p += 2;
        value = v;
        return true;
    }
    v = v * 10 + d;
    if (end - p < 3) return false;
    d = static_cast<unsigned char>(p[2]) - static_cast<unsigned>('0');
    if (d >= 10) {
        next = static_cast<unsigned char>(p[2]);
        p += 3;
        value = v;
        return true;
    }
    if (end - p < 4 || static_cast<unsigned>(static_cast<unsigned char>(p[3]) - '0') < 10) return false;
    next = static_cast<unsigned char>(p[3]);
    p += 4;
    value = v * 10 + d;
    return true;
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
    loadPen(pen, w0, w1);
    if (n == 0) {
        w0 = 0;
        w1 &= kKeptOnReset;
    }
    auto value = [&ps](int i) { return ps.values[i] < 0 ? 0 : ps.values[i]; };
    for (int i = 0; i < n; ++i) {
        const int p = value(i);
        if (p == 38 || p == 48) {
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
        } else if (!applyPlainCode(p, w0, w1)) {
            return false;
        }
    }
    storePen(pen, w0, w1);
    return true;
}

// A usual colour change read straight from its bytes, `p` just past its
// "ESC [": parameters of one to three digits apart by ';' and the final
// 'm', all within the chunk. Applied to the pen as applyPlainSgr() would
// apply the parameters the parser collects; returns where it ends. Null,
// with the pen untouched, for anything else (a left-out or long
// parameter, a sub-parameter, a marker, a cut): the parser then reads it
// the long way. The parameters go from the bytes to the pen's words in
// registers, never stored one by one.
[[nodiscard]] inline const char* readPlainSgr(const char* p, const char* end, Style& pen) {
    using namespace sgr_detail;
    if (p == end) return nullptr;
    std::uint64_t w0, w1;
    loadPen(pen, w0, w1);
    if (*p == 'm') {
        storePen(pen, 0, w1 & kKeptOnReset);
        return p + 1;
    }
    // A cursor move reads as a colour change up to its final byte (its row
    // and column are codes too): where the first byte that is no digit or
    // separator lies within eight, it must be the 'm', or this is some
    // other sequence, told without reading its numbers.
    if constexpr (std::endian::native == std::endian::little) {
        if (end - p >= 8) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            // 0x30 to 0x3B become 0 to 0x0B; a byte past them sets its top
            // bit (a carry out of one marks only bytes above it).
            const std::uint64_t t = w ^ (kOnes * 0x30);
            const std::uint64_t stops = ((t + kOnes * 0x74) | t) & (kOnes * 0x80);
            if (stops != 0 && ((w >> (std::countr_zero(stops) & ~7)) & 0xFF) != 'm') return nullptr;
        }
    }
    // As many as the parser keeps, and some way below.
    int left = 16;
    for (;;) {
        unsigned code;
        unsigned char next;
        if (--left < 0 || !readNumber(p, end, code, next)) return nullptr;
        if (code == 38 || code == 48) {
            const int shift = code == 38 ? 0 : 32;
            unsigned mode;
            if (next != ';' || !readNumber(p, end, mode, next) || next != ';') return nullptr;
            if (mode == 5) {
                unsigned index;
                if (!readNumber(p, end, index, next)) return nullptr;
                if (index <= 255) w0 = (w0 & ~(kLowColor << shift)) | (indexedWord(index) << shift);
                left -= 2;
            } else if (mode == 2) {
                unsigned r, g, b;
                if (!readNumber(p, end, r, next) || next != ';' || !readNumber(p, end, g, next) || next != ';' ||
                    !readNumber(p, end, b, next)) {
                    return nullptr;
                }
                if (r <= 255 && g <= 255 && b <= 255) w0 = (w0 & ~(kLowColor << shift)) | (rgbWord(r, g, b) << shift);
                left -= 4;
            } else {
                return nullptr;
            }
        } else if (!applyPlainCode(static_cast<int>(code), w0, w1)) {
            return nullptr;
        }
        if (next == 'm') break;
        if (next != ';') return nullptr;
    }
    storePen(pen, w0, w1);
    return p;
}

}  // namespace orvane::terminal
