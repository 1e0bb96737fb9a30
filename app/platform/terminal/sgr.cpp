/*
 * Applies a parsed SGR parameter list to the pen, left to right, so a later code acts on what
 * earlier ones left: 1;0 ends without bold, 0;1 with it. The main loop gathers each code with its
 * sub-parameters and changes the pen, leaving 38, 48 and 58 to a helper that also says how far to
 * advance. This is the general path behind the word-wise fast ones in the header, so a code both
 * handle must give the same pen in both.
 */
#include "app/platform/terminal/sgr.hpp"

#include <algorithm>

namespace orvane::terminal {
namespace {

// An extended colour (38, 48, 58) from `i`, the parameter that names it.
// Sets `out` only for a valid colour; returns the parameters it took.
int extendedColor(const VtParams& ps, int i, int subs, Color& out) {
    // Tested before the narrowing casts: 300 cast to eight bits would otherwise become 44.
    auto valid = [](int v) { return v >= 0 && v <= 255; };
    if (subs > 0) {
        // Colon form: 38:5:n, 38:2:space:r:g:b, and the common 38:2:r:g:b.
        const int mode = ps.at(i + 1, -1);
        if (mode == 5 && subs >= 2) {
            const int index = ps.at(i + 2, 0);
            if (valid(index)) out = Color::indexed(static_cast<std::uint8_t>(index));
        } else if (mode == 2 && subs >= 4) {
            // Five sub-parameters mean a colour space slot precedes red: 38:2:0:10:20:30 has red
            // at i + 3, 38:2:10:20:30 at i + 2.
            const int first = subs >= 5 ? i + 3 : i + 2;
            const int r = ps.at(first, 0), g = ps.at(first + 1, 0), b = ps.at(first + 2, 0);
            if (valid(r) && valid(g) && valid(b)) {
                out = Color::rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
            }
        }
        // Takes the whole group even when the colour was refused, so no sub-parameter is later
        // read as a code.
        return 1 + subs;
    }
    const int mode = ps.at(i + 1, -1);
    if (mode == 5) {
        if (i + 2 < ps.count) {
            const int index = ps.at(i + 2, 0);
            if (valid(index)) out = Color::indexed(static_cast<std::uint8_t>(index));
        }
        // Also returned when the index is missing: the step then passes the end and the caller's
        // loop stops.
        return 3;
    }
    if (mode == 2) {
        if (i + 4 < ps.count) {
            const int r = ps.at(i + 2, 0), g = ps.at(i + 3, 0), b = ps.at(i + 4, 0);
            if (valid(r) && valid(g) && valid(b)) {
                out = Color::rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
            }
        }
        return 5;
    }
    // An unknown mode is skipped with its introducer and reading resumes after it: 38;7;1 still
    // sets bold.
    return 2;
}

}  // namespace

void applySgr(const VtParams& ps, Style& pen) {
    // A reset keeps the link and the protection, which are no look.
    auto reset = [&pen] {
        const std::uint16_t link = pen.link;
        const bool protect = pen.has(Style::Protected);
        pen = Style{};
        pen.link = link;
        pen.set(Style::Protected, protect);
    };
    // An empty list would never enter the loop, yet it means the same as a single 0.
    if (ps.count == 0) {
        reset();
        return;
    }
    for (int i = 0; i < ps.count;) {
        // Counts the sub-parameters attached to this code: 4:3 gives one and a step of 2, so the 3
        // is not taken for italic.
        int subs = 0;
        while (i + 1 + subs < ps.count && ps.sub[i + 1 + subs]) ++subs;
        const int p = ps.at(i, 0);
        int step = 1 + subs;
        switch (p) {
            case 0: reset(); break;
            case 1: pen.set(Style::Bold, true); break;
            case 2: pen.set(Style::Dim, true); break;
            case 3: pen.set(Style::Italic, true); break;
            case 4:
                // A bare 4 is a single underline; 4:0 removes it, 4:3 makes it curly, and a kind
                // above 5 leaves it as it was.
                if (subs == 0) {
                    pen.setUnderline(Style::SingleUnderline);
                } else if (const int kind = ps.at(i + 1, 0); kind <= Style::DashedUnderline) {
                    pen.setUnderline(kind);
                }
                break;
            case 5:
            case 6: pen.set(Style::Blink, true); break;
            case 7: pen.set(Style::Reverse, true); break;
            case 8: pen.set(Style::Hidden, true); break;
            case 9: pen.set(Style::Strike, true); break;
            case 21: pen.setUnderline(Style::DoubleUnderline); break;
            case 22:
                pen.set(Style::Bold, false);
                pen.set(Style::Dim, false);
                break;
            case 23: pen.set(Style::Italic, false); break;
            case 24: pen.setUnderline(Style::NoUnderline); break;
            case 25: pen.set(Style::Blink, false); break;
            case 27: pen.set(Style::Reverse, false); break;
            case 28: pen.set(Style::Hidden, false); break;
            case 29: pen.set(Style::Strike, false); break;
            case 38: step = extendedColor(ps, i, subs, pen.fg); break;
            case 39: pen.fg = Color{}; break;
            case 48: step = extendedColor(ps, i, subs, pen.bg); break;
            case 49: pen.bg = Color{}; break;
            case 53: pen.set(Style::Overline, true); break;
            case 55: pen.set(Style::Overline, false); break;
            case 58: step = extendedColor(ps, i, subs, pen.underlineColor); break;
            case 59: pen.underlineColor = Color{}; break;
            default:
                // The four ranges do not overlap, and an unknown code matches none and changes
                // nothing. Bright colours follow the first eight: 93 gives index 11.
                if (p >= 30 && p <= 37) pen.fg = Color::indexed(static_cast<std::uint8_t>(p - 30));
                if (p >= 40 && p <= 47) pen.bg = Color::indexed(static_cast<std::uint8_t>(p - 40));
                if (p >= 90 && p <= 97) pen.fg = Color::indexed(static_cast<std::uint8_t>(p - 90 + 8));
                if (p >= 100 && p <= 107) pen.bg = Color::indexed(static_cast<std::uint8_t>(p - 100 + 8));
                break;
        }
        // The step must be at least 1, or the loop would never end.
        i += std::max(step, 1);
    }
}

}  // namespace orvane::terminal
