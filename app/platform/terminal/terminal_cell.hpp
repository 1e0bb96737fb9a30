// The values a terminal screen is made of: colours, styles, cells and lines,
// and the small index types that keep rows and columns apart. Plain
// data only; no Qt.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvane::terminal {

struct Color {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    // Indexed keeps the palette index in `r`.
    std::uint8_t r = 0, g = 0, b = 0;

    [[nodiscard]] static constexpr Color indexed(std::uint8_t index) { return {Kind::Indexed, index, 0, 0}; }
    [[nodiscard]] static constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return {Kind::Rgb, red, green, blue};
    }
    [[nodiscard]] constexpr bool isDefault() const { return kind == Kind::Default; }
    bool operator==(const Color&) const = default;
};

struct Style {
    enum Flag : std::uint16_t {
        Bold = 1 << 0,
        Italic = 1 << 1,
        Reverse = 1 << 2,
        Strike = 1 << 3,
        Blink = 1 << 4,
        UnderlineShift = 5,  // three bits: none, single, double, curly, dotted, dashed
        UnderlineMask = 7 << UnderlineShift,
        Dim = 1 << 8,
        Hidden = 1 << 9,
        Overline = 1 << 10,
        // DECSCA: the selective erases leave the cell alone. Not a look:
        // SGR neither sets nor clears it.
        Protected = 1 << 11,
    };
    enum Underline { NoUnderline, SingleUnderline, DoubleUnderline, CurlyUnderline, DottedUnderline, DashedUnderline };
    // The flags that show on a blank cell.
    static constexpr std::uint16_t VisibleWhenBlank = Reverse | UnderlineMask | Strike | Overline;
    Color fg;
    Color bg;
    std::uint16_t flags = 0;
    Color underlineColor;  // default: the text colour
    // 1-based index into the screen's link table (OSC 8); 0 for none.
    std::uint16_t link = 0;

    [[nodiscard]] constexpr bool has(Flag f) const { return (flags & f) != 0; }
    [[nodiscard]] constexpr int underline() const { return (flags & UnderlineMask) >> UnderlineShift; }
    constexpr void set(Flag f, bool on) { flags = static_cast<std::uint16_t>(on ? (flags | f) : (flags & ~f)); }
    constexpr void setUnderline(int kind) {
        flags = static_cast<std::uint16_t>((flags & ~UnderlineMask) | ((kind & 7) << UnderlineShift));
    }
    // A blank in this style looks like an empty cell: nothing to keep.
    [[nodiscard]] constexpr bool blankIsInvisible() const {
        return bg.isDefault() && (flags & VisibleWhenBlank) == 0;
    }
    // Two words rather than a field at a time: the screen compares the pen
    // with a line's style on every run of text.
    [[nodiscard]] constexpr bool operator==(const Style& other) const {
        using Words = std::array<std::uint64_t, 2>;
        return std::bit_cast<Words>(*this) == std::bit_cast<Words>(other);
    }
};
static_assert(sizeof(Style) == 16 && std::has_unique_object_representations_v<Style>);

struct Cell {
    char32_t ch = 0;  // 0: never written (reads as a blank)
    Style style;
    // 1: narrow; 2: left half of a wide character; 0: its right half.
    std::uint16_t width = 1;
    // 1-based index into Line::extras for combining marks; 0 for none.
    std::uint16_t extra = 0;

    [[nodiscard]] bool isBlank() const { return (ch == 0 || ch == U' ') && extra == 0; }
    bool operator==(const Cell&) const = default;
};

// Fills [first, last) with `value`, a whole cell per store rather than a
// store per field: screens blank a line on every scroll.
inline void fillCells(Cell* first, Cell* last, const Cell& value) {
    static_assert(sizeof(Cell) == 24);
    std::uint64_t words[3];
    std::memcpy(words, &value, sizeof words);
    for (auto* out = reinterpret_cast<unsigned char*>(first); out != reinterpret_cast<unsigned char*>(last); out += sizeof(Cell)) {
        std::memcpy(out, &words[0], 8);
        std::memcpy(out + 8, &words[1], 8);
        std::memcpy(out + 16, &words[2], 8);
    }
}

// A cell of a line kept as text: the UTF-8 bytes of its character and
// marks, and the columns it takes (a wide character's right half has none).
struct CellSpan {
    std::uint16_t bytes = 0;
    std::uint8_t width = 1;
    bool operator==(const CellSpan&) const = default;
};

// How a line ends: where the program ended it (a line feed, a cursor move,
// an erase of its last cell), or by autowrap, when the logical line goes on
// in the next row. Padded: autowrap moved a wide character that did not fit
// to the next row and left this row's last column blank.
enum class LineEnd : std::uint8_t { Hard, Wrapped, WrappedPadded };

[[nodiscard]] constexpr bool isWrapped(LineEnd end) { return end != LineEnd::Hard; }

struct Line {
    std::vector<Cell> cells;
    // Combining marks of the cells whose `extra` is set. Entries of cells that
    // were overwritten stay until the line is cleared: lines are short-lived.
    std::vector<std::u32string> extras;
    // Some cell may be wide or carry marks since the line was last reset:
    // a hint that lets scroll-back compact the other lines the quick way.
    bool complex = false;
    LineEnd end = LineEnd::Hard;
    // The screen's hint for the commonest line of all: set, the cells before
    // `uniformEnd` hold printable ASCII in `uniformStyle`, narrow and
    // unmarked, and every cell from there on was never written. Only the
    // screen sets it; any other change to the cells clears it.
    bool uniform = false;
    int uniformEnd = 0;
    Style uniformStyle;
    // Set, the line is uniform and its text before uniformEnd is in `ascii`,
    // not in `cells`, which hold nothing of meaning: a line of plain text
    // scrolls through the screen without a cell written or cleared. Only
    // the screen sets it, and hands out a line only once its cells are
    // filled (materialize()).
    bool lazy = false;
    std::string ascii;
    // While lazy, the cells from here on are never-written ones already.
    int staleEnd = 0;
    // Set with `lazy`, the text before uniformEnd holds characters above
    // ASCII, wide ones or marks: `ascii` is its UTF-8, no byte a cell but
    // cell by cell as the first `wideCount` of `wideCells` cut it (the
    // vector keeps a line's worth). Wide text then scrolls away as it
    // came, without a cell written or read. Not uniform: only
    // `uniformStyle` and `uniformEnd` hold.
    bool lazyWide = false;
    // Some cell of the wide text is wide or carries marks.
    bool wideIrregular = false;
    std::vector<CellSpan> wideCells;
    int wideCount = 0;

    void reset(int cols, const Style& blank) {
        cells.resize(static_cast<std::size_t>(cols));
        fillCells(cells.data(), cells.data() + cells.size(), Cell{0, blank, 1, 0});
        extras.clear();
        complex = false;
        uniform = false;
        lazy = false;
        lazyWide = false;
        end = LineEnd::Hard;
    }
    // Fills the cells of a lazy line from its text.
    void materialize() {
        if (!lazy) return;
        if (lazyWide) {
            materializeWide();
            return;
        }
        lazy = false;
        Cell cell{0, uniformStyle, 1, 0};
        const int written = std::min(uniformEnd, cols());
        for (int col = 0; col < written; ++col) {
            cell.ch = static_cast<unsigned char>(ascii[static_cast<std::size_t>(col)]);
            cells[static_cast<std::size_t>(col)] = cell;
        }
        if (staleEnd > written) fillCells(cells.data() + written, cells.data() + std::min(staleEnd, cols()), Cell{});
    }
    // The same for wide text (compact_line.cpp).
    void materializeWide();
    [[nodiscard]] int cols() const { return static_cast<int>(cells.size()); }
    // The combining marks of a cell of this line; empty for none.
    [[nodiscard]] std::u32string_view marksOf(const Cell& cell) const {
        if (cell.extra == 0 || cell.extra > extras.size()) return {};
        return extras[cell.extra - 1u];
    }
    // The right half of a wide character has no text of its own; one
    // without a left half (a damaged pair) reads as a blank.
    [[nodiscard]] bool isRightHalf(int col) const {
        return cells[static_cast<std::size_t>(col)].width == 0 && col > 0 &&
               cells[static_cast<std::size_t>(col - 1)].width == 2;
    }
};

// The three ways to name a row. They never turn into one another by
// themselves: the screen's conversions say which is meant.
//
// A row of the screen, 0 at its top: what the program addresses. A plain
// number reads as one, for the many callers that count the screen's rows.
struct ScreenRow {
    int value = 0;
    constexpr ScreenRow() = default;
    constexpr ScreenRow(int row) : value(row) {}  // NOLINT: a plain number is a screen row
    auto operator<=>(const ScreenRow&) const = default;
};
// A row of what the view shows, 0 at its top: the screen, or scroll-back
// while scrolled back.
struct ViewportRow {
    int value = 0;
    auto operator<=>(const ViewportRow&) const = default;
};
// Counts every line the primary screen has ever scrolled into the
// scroll-back, so a selection or a search hit keeps pointing at its text
// while newer lines push it up.
struct StableRow {
    std::int64_t value = 0;
    auto operator<=>(const StableRow&) const = default;
};
struct Column {
    int value = 0;
    auto operator<=>(const Column&) const = default;
};

}  // namespace orvane::terminal
