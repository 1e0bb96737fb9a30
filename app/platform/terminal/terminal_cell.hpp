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
#include <utility>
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
    // Each word loaded in place: a copy of the whole through the stack
    // would be read back in halves, which stalls.
    [[nodiscard]] constexpr bool operator==(const Style& other) const {
        if (std::is_constant_evaluated()) {
            using Words = std::array<std::uint64_t, 2>;
            return std::bit_cast<Words>(*this) == std::bit_cast<Words>(other);
        }
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, this, 8);
        std::memcpy(&a1, reinterpret_cast<const unsigned char*>(this) + 8, 8);
        std::memcpy(&b0, &other, 8);
        std::memcpy(&b1, reinterpret_cast<const unsigned char*>(&other) + 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
};
static_assert(sizeof(Style) == 16 && std::has_unique_object_representations_v<Style>);

// A cell in eight bytes: a colour change or a line written mid-screen
// moves a third of what a cell with its style inline would. The style is
// an index into the line's table (Line::styleOf).
struct Cell {
    static constexpr unsigned kMaxExtra = (1u << 14) - 1;

    char32_t ch = 0;  // 0: never written (reads as a blank)
    // 0 is the default style; n the line's styles[n - 1].
    std::uint16_t styleId = 0;
    // 1: narrow; 2: left half of a wide character; 0: its right half.
    std::uint16_t width : 2 = 1;
    // 1-based index into Line::extras for combining marks; 0 for none.
    std::uint16_t extra : 14 = 0;

    constexpr Cell() = default;
    constexpr Cell(char32_t c, std::uint16_t style, unsigned w = 1, unsigned e = 0)
        : ch(c), styleId(style), width(w & 3u), extra(e & kMaxExtra) {}

    constexpr void setWidth(unsigned w) { width = w & 3u; }
    constexpr void setExtra(std::size_t e) { extra = static_cast<unsigned>(e) & kMaxExtra; }
    [[nodiscard]] bool isBlank() const { return (ch == 0 || ch == U' ') && extra == 0; }
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 8 && std::is_trivially_copyable_v<Cell>);

// A cell as one word: the character in the low 32 bits, then the style id,
// then the width (2 bits) and the marks index.
[[nodiscard]] constexpr std::uint64_t cellWord(const Cell& cell) { return std::bit_cast<std::uint64_t>(cell); }
[[nodiscard]] constexpr Cell cellOfWord(std::uint64_t w) { return std::bit_cast<Cell>(w); }
namespace cell_word {
constexpr int kStyleShift = 32;
constexpr int kWidthShift = 48;
constexpr int kExtraShift = 50;
constexpr std::uint64_t kCharMask = 0xFFFFFFFFu;
constexpr std::uint64_t kStyleMask = std::uint64_t{0xFFFF} << kStyleShift;
constexpr std::uint64_t kWidthMask = std::uint64_t{3} << kWidthShift;
constexpr std::uint64_t kExtraMask = std::uint64_t{Cell::kMaxExtra} << kExtraShift;
// A never-written cell.
constexpr std::uint64_t kPristine = std::uint64_t{1} << kWidthShift;
}  // namespace cell_word

// Fills [first, last) with `value`, a word a cell: screens blank a line on
// every scroll.
inline void fillCells(Cell* first, Cell* last, const Cell& value) {
    const std::uint64_t word = cellWord(value);
    for (auto* out = reinterpret_cast<unsigned char*>(first); out != reinterpret_cast<unsigned char*>(last); out += sizeof(Cell)) {
        std::memcpy(out, &word, 8);
    }
}

// Columns in one style, from the left of a line.
struct StyleRun {
    std::uint16_t columns = 0;
    Style style;
    bool operator==(const StyleRun&) const = default;
};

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
    // The styles the cells name, the default one (id 0) left out. Entries
    // no cell names any more stay until the line is cleared or the table
    // is full (compactStyles()).
    std::vector<Style> styles;
    // The id handed out last: the pen of the next write, nearly always.
    std::uint16_t lastStyleId = 0;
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
    // The cells from here on are never-written ones already: while lazy,
    // whatever its text; otherwise a bound every write of a cell keeps, so
    // that a clear or a fill of the line stops at the cells ever written.
    int staleEnd = 0;
    // A lazy line of ASCII written from the left in more than one style:
    // the styles of the columns before `runStart`, in order; uniformStyle
    // is the style from there to uniformEnd. Empty for one style.
    std::vector<StyleRun> lazyRuns;
    int runStart = 0;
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

    [[nodiscard]] const Style& styleOf(const Cell& cell) const {
        static constexpr Style kDefault{};
        return cell.styleId == 0 || cell.styleId > styles.size() ? kDefault : styles[cell.styleId - 1u];
    }
    [[nodiscard]] const Style& styleAt(int col) const { return styleOf(cells[static_cast<std::size_t>(col)]); }
    // The id of `style` in this line's table, added when new.
    [[nodiscard]] std::uint16_t styleId(const Style& style) {
        if (style == Style{}) return 0;
        if (lastStyleId != 0 && styles[lastStyleId - 1u] == style) return lastStyleId;
        return internStyle(style);
    }
    void clearStyles() {
        styles.clear();
        lastStyleId = 0;
    }

    void reset(int cols, const Style& blank) {
        cells.resize(static_cast<std::size_t>(cols));
        clearStyles();
        const Cell cell{0, styleId(blank), 1, 0};
        fillCells(cells.data(), cells.data() + cells.size(), cell);
        staleEnd = cell.styleId == 0 ? 0 : cols;
        extras.clear();
        complex = false;
        uniform = false;
        lazy = false;
        lazyWide = false;
        lazyRuns.clear();
        runStart = 0;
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
        const int written = std::min(uniformEnd, cols());
        int col = 0;
        auto fill = [&](int to, const Style& style) {
            const Cell cell{0, styleId(style), 1, 0};
            to = std::min(to, written);
            for (; col < to; ++col) {
                Cell& out = cells[static_cast<std::size_t>(col)];
                out = cell;
                out.ch = static_cast<unsigned char>(ascii[static_cast<std::size_t>(col)]);
            }
        };
        for (const StyleRun& run : lazyRuns) fill(col + run.columns, run.style);
        fill(written, uniformStyle);
        if (!lazyRuns.empty()) uniform = false;
        lazyRuns.clear();
        runStart = 0;
        if (staleEnd > written) fillCells(cells.data() + written, cells.data() + std::min(staleEnd, cols()), Cell{});
        staleEnd = written;
    }
    // Cells before `to` were written: the bound of written cells covers them.
    void wroteCells(int to) { staleEnd = std::max(staleEnd, to); }
    // Whether every cell from `col` on is a never-written one (for checks).
    [[nodiscard]] bool pristineFrom(int col) const {
        return std::all_of(cells.begin() + std::clamp(col, 0, cols()), cells.end(),
                           [](const Cell& c) { return cellWord(c) == cell_word::kPristine; });
    }
    // The same for wide text (compact_line.cpp).
    void materializeWide();
    // The slow path of styleId(): a search of the table, and room made in
    // a full one by dropping the styles no cell names.
    std::uint16_t internStyle(const Style& style);
    // The marks of a new cell; 0 (none kept) when the line holds as many
    // as a cell can name.
    std::uint16_t addMarks(std::u32string marks) {
        if (extras.size() >= Cell::kMaxExtra) return 0;
        extras.push_back(std::move(marks));
        return static_cast<std::uint16_t>(extras.size());
    }
    [[nodiscard]] int cols() const { return static_cast<int>(cells.size()); }

    // Member by member: a scroll region swaps its lines on every line
    // feed, and three moves of a whole line cost several times as much.
    friend void swap(Line& a, Line& b) noexcept {
        using std::swap;
        static_assert(sizeof(Line) == 216, "a new member must be swapped here too");
        a.cells.swap(b.cells);
        a.styles.swap(b.styles);
        swap(a.lastStyleId, b.lastStyleId);
        a.extras.swap(b.extras);
        swap(a.complex, b.complex);
        swap(a.end, b.end);
        swap(a.uniform, b.uniform);
        swap(a.uniformEnd, b.uniformEnd);
        swap(a.uniformStyle, b.uniformStyle);
        swap(a.lazy, b.lazy);
        a.ascii.swap(b.ascii);
        swap(a.staleEnd, b.staleEnd);
        a.lazyRuns.swap(b.lazyRuns);
        swap(a.runStart, b.runStart);
        swap(a.lazyWide, b.lazyWide);
        swap(a.wideIrregular, b.wideIrregular);
        a.wideCells.swap(b.wideCells);
        swap(a.wideCount, b.wideCount);
    }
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
