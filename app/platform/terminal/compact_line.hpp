// A line that has left the screen, kept in the form scroll-back needs: its
// text as one UTF-8 string (one entry per cell, wide characters once) plus
// runs of style over its columns. That costs a few bytes a cell instead of
// a full cell each, and search and copying read the text directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/terminal_cell.hpp"
#include "core/foundation/text.hpp"

namespace orvane::terminal {

struct CompactLine {
    using Run = StyleRun;
    // The UTF-8 bytes of a cell in `text` and its width.
    using CellSpan = terminal::CellSpan;

    // Trailing blanks that look empty are not kept.
    std::string text;
    // Cover the kept columns from the left, in order.
    std::vector<Run> runs;
    // One entry per cell, only when some cell is wide or carries combining
    // marks; empty means each scalar of `text` is one narrow cell.
    std::vector<CellSpan> cells;
    LineEnd end = LineEnd::Hard;

    bool operator==(const CompactLine&) const = default;
};

// The scalar at `p` of UTF-8 that is known to be valid (the screen wrote
// it): its length, without the checks a decoder of foreign bytes needs.
inline std::size_t decodeValidScalar(const char* p, char32_t& out) {
    const auto b = static_cast<unsigned char>(p[0]);
    auto next = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i]) & 0x3Fu); };
    if (b < 0x80) {
        out = b;
        return 1;
    }
    if (b < 0xE0) {
        out = ((b & 0x1Fu) << 6) | next(1);
        return 2;
    }
    if (b < 0xF0) {
        out = ((b & 0x0Fu) << 12) | (next(1) << 6) | next(2);
        return 3;
    }
    out = ((b & 0x07u) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
    return 4;
}

// Calls visit(column, width, text) for each kept cell from the left; the
// text is the cell's scalar with its combining marks.
template <class Visit>
void forEachCell(const CompactLine& line, Visit&& visit) {
    std::string_view text = line.text;
    std::size_t pos = 0;
    int col = 0;
    if (line.cells.empty()) {
        while (pos < text.size()) {
            std::size_t length = text::decodeScalar(text, pos).length;
            visit(col++, 1, text.substr(pos, length));
            pos += length;
        }
        return;
    }
    for (const auto& cell : line.cells) {
        if (pos >= text.size()) break;
        std::size_t length = std::min<std::size_t>(cell.bytes, text.size() - pos);
        visit(col, static_cast<int>(cell.width), text.substr(pos, length));
        pos += length;
        col += cell.width;
    }
}

// The commonest line of all, a lazy line of ASCII in one style, the quick
// way: false leaves `out` untouched for compactLine().
inline bool compactPlainText(const Line& line, CompactLine& out, int& pristineFrom) {
    if (!line.lazy || line.lazyWide || !line.uniform || !line.lazyRuns.empty() || line.uniformEnd > line.cols() ||
        line.uniformEnd > UINT16_MAX) {
        return false;
    }
    int kept = line.uniformEnd;
    const char* text = line.ascii.data();
    if (line.uniformStyle.blankIsInvisible()) {
        while (kept > 0 && text[kept - 1] == ' ') --kept;
    }
    out.text.assign(text, static_cast<std::size_t>(kept));
    out.runs.clear();
    if (kept > 0) out.runs.push_back({static_cast<std::uint16_t>(kept), line.uniformStyle});
    out.cells.clear();
    out.end = line.end;
    pristineFrom = std::max(line.uniformEnd, line.staleEnd);
    return true;
}

[[nodiscard]] CompactLine compactLine(const Line& line);
// The same into `out`, reusing its buffers (scroll-back recycles the line it
// drops). Returns the column from which the line holds only never-written
// cells (Cell{}), which a line that is cleared next need not clear again.
int compactLine(const Line& line, CompactLine& out);
// Fills `out` with `cols` cells; columns past the kept ones are blank.
void expandLine(const CompactLine& line, int cols, Line& out);

// The text of a line with trailing blanks removed; a wide character counts
// once, a never-written cell reads as a blank.
[[nodiscard]] std::string lineText(const Line& line);
[[nodiscard]] std::string lineText(const CompactLine& line);
// The text of columns [from, to) of a line, trailing blanks removed unless
// `trim` is false.
[[nodiscard]] std::string lineText(const Line& line, int from, int to, bool trim = true);

}  // namespace orvane::terminal
