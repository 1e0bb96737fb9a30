// A line that has left the screen, kept in the form scroll-back needs: its
// text as one UTF-8 string (one entry per cell, wide characters once) plus
// runs of style over its columns. That costs a few bytes a cell instead of
// a full cell each, and search and copying read the text directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/terminal/terminal_cell.hpp"

namespace orvane::terminal {

struct CompactLine {
    struct Run {
        std::uint16_t columns = 0;
        Style style;
        bool operator==(const Run&) const = default;
    };
    struct CellSpan {
        std::uint16_t bytes = 0;  // UTF-8 bytes of the cell in `text`
        std::uint8_t width = 1;
        bool operator==(const CellSpan&) const = default;
    };

    // Trailing blanks that look empty are not kept.
    std::string text;
    // Cover the kept columns from the left, in order.
    std::vector<Run> runs;
    // One entry per cell, only when some cell is wide or carries combining
    // marks; empty means each scalar of `text` is one narrow cell.
    std::vector<CellSpan> cells;

    bool operator==(const CompactLine&) const = default;
};

[[nodiscard]] CompactLine compactLine(const Line& line);
// The same into `out`, reusing its buffers (scroll-back recycles the line it
// drops).
void compactLine(const Line& line, CompactLine& out);
// Fills `out` with `cols` cells; columns past the kept ones are blank.
void expandLine(const CompactLine& line, int cols, Line& out);

// The text of a line with trailing blanks removed; a wide character counts
// once, a never-written cell reads as a blank.
[[nodiscard]] std::string lineText(const Line& line);
[[nodiscard]] std::string lineText(const CompactLine& line);
// The text of columns [from, to) of a line, trailing blanks removed.
[[nodiscard]] std::string lineText(const Line& line, int from, int to);

}  // namespace orvane::terminal
