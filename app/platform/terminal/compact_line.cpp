#include "app/platform/terminal/compact_line.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

void appendCell(std::string& out, const Line& line, const Cell& cell) {
    text::appendUtf8(out, cell.ch == 0 ? U' ' : cell.ch);
    for (char32_t mark : line.marksOf(cell)) text::appendUtf8(out, mark);
}

void trimTrailingBlanks(std::string& s) {
    auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
}

// Every line that scrolls off the screen is compacted, so the loops below
// test a cell as one vector against a mask of the fields that matter, four
// cells at a time where they can.
static_assert(sizeof(Style) == 16 && sizeof(Cell) == 24);
static_assert(std::is_trivially_copyable_v<Cell> && std::has_unique_object_representations_v<Cell>);

// A cell's bytes as three words: plain 64-bit operations, which need no
// vector unit wider than the baseline's.
struct CellBytes {
    std::uint64_t w[3];
    friend constexpr CellBytes operator^(CellBytes a, CellBytes b) { return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2]}}; }
    friend constexpr CellBytes operator&(CellBytes a, CellBytes b) { return {{a.w[0] & b.w[0], a.w[1] & b.w[1], a.w[2] & b.w[2]}}; }
    friend constexpr CellBytes operator|(CellBytes a, CellBytes b) { return {{a.w[0] | b.w[0], a.w[1] | b.w[1], a.w[2] | b.w[2]}}; }
    friend constexpr CellBytes operator~(CellBytes a) { return {{~a.w[0], ~a.w[1], ~a.w[2]}}; }
};
static_assert(sizeof(CellBytes) == sizeof(Cell));

// Word by word from the cell in place: a copy of the whole cell would go
// through the stack and stall the loads that read it back.
inline CellBytes bytesOf(const Cell& c) {
    const auto* p = reinterpret_cast<const unsigned char*>(&c);
    CellBytes v;
    std::memcpy(&v.w[0], p, 8);
    std::memcpy(&v.w[1], p + 8, 8);
    std::memcpy(&v.w[2], p + 16, 8);
    return v;
}
constexpr bool isZero(CellBytes v) { return (v.w[0] | v.w[1] | v.w[2]) == 0; }
constexpr CellBytes bytesOf(char32_t ch, Style style, std::uint16_t width, std::uint16_t extra) {
    return std::bit_cast<CellBytes>(Cell{ch, style, width, extra});
}

constexpr Color kAnyColor{static_cast<Color::Kind>(0xFF), 0xFF, 0xFF, 0xFF};
constexpr Color kAnyKind{static_cast<Color::Kind>(0xFF), 0, 0, 0};
constexpr std::uint16_t kAnyFlags = 0xFFFF;

// A never-written cell, as lines are reset to. The checks below compare a
// cell with it on the fields that matter to them.
constexpr CellBytes kPristine = std::bit_cast<CellBytes>(Cell{});
// A blank that looks empty and may be left off the end of a line: a space
// or nothing, narrow, unmarked, on the default background, without a
// reverse, underline or strike.
constexpr CellBytes kBlankMask = bytesOf(~char32_t{U' '}, Style{{}, kAnyKind, Style::VisibleWhenBlank, {}, 0}, 0xFFFF, 0xFFFF);
// The bytes of the style.
constexpr CellBytes kStyleMask = bytesOf(0, Style{kAnyColor, kAnyColor, kAnyFlags, kAnyColor, 0xFFFF}, 0, 0);
// A narrow unmarked cell (regular: one scalar of text), and one that is
// also ASCII or never written (plain: one byte of text).
constexpr CellBytes kShapeMask = bytesOf(0, Style{}, 0xFFFF, 0xFFFF);
constexpr CellBytes kPlainMask = bytesOf(~char32_t{0x7F}, Style{}, 0xFFFF, 0xFFFF);

constexpr CellBytes kAll = bytesOf(~char32_t{0}, Style{kAnyColor, kAnyColor, kAnyFlags, kAnyColor, 0xFFFF}, 0xFFFF, 0xFFFF);
// The masked comparisons below need every set bit of kPristine in the mask.
constexpr bool covers(CellBytes mask) { return isZero(kPristine & ~mask); }
static_assert(covers(kBlankMask) && covers(kShapeMask) && covers(kPlainMask) && covers(kAll));

// Whether cells agree with a never-written one on the bytes of `mask`.
bool likePristine(const Cell& c, CellBytes mask) { return isZero((bytesOf(c) ^ kPristine) & mask); }
bool fourLikePristine(const Cell* c, CellBytes mask) {
    return isZero(((bytesOf(c[0]) ^ kPristine) | (bytesOf(c[1]) ^ kPristine) | (bytesOf(c[2]) ^ kPristine) |
                   (bytesOf(c[3]) ^ kPristine)) &
                  mask);
}
// A cell's style as two words, read in place; the run's style is kept in
// registers, since the text written between compares could alias a cell.
static_assert(offsetof(Cell, style) == 4 && sizeof(Style) == 16);
struct StyleWords {
    std::uint64_t a, b;
};
inline StyleWords styleWords(const Cell& c) {
    const auto* p = reinterpret_cast<const unsigned char*>(&c) + offsetof(Cell, style);
    StyleWords w;
    std::memcpy(&w.a, p, 8);
    std::memcpy(&w.b, p + 8, 8);
    return w;
}
inline bool sameStyle(const Cell& c, StyleWords run) {
    const StyleWords w = styleWords(c);
    return ((w.a ^ run.a) | (w.b ^ run.b)) == 0;
}

// Where the trailing never-written cells start, and where the trailing
// blanks that look empty start (those written too, with a colour or bold).
struct Tail {
    int pristine;
    int kept;
};
Tail tailOf(const Cell* cells, int cols) {
    int pristine = cols;
    while (pristine >= 4 && fourLikePristine(cells + pristine - 4, kAll)) pristine -= 4;
    while (pristine > 0 && likePristine(cells[pristine - 1], kAll)) --pristine;
    int kept = pristine;
    while (kept >= 4 && fourLikePristine(cells + kept - 4, kBlankMask)) kept -= 4;
    while (kept > 0 && likePristine(cells[kept - 1], kBlankMask)) --kept;
    return {pristine, kept};
}

inline char plainByte(const Cell& c) { return c.ch == 0 ? ' ' : static_cast<char>(c.ch); }

// Writes the UTF-8 of `c` at `p`, into room the caller has made: the
// compaction of every scrolled line goes through here.
inline char* putScalar(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
        return p;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

// Uninitialised room on the stack for the text and cell table of all but
// very wide lines.
template <class T, std::size_t N>
struct Scratch {
    static_assert(std::is_trivially_copyable_v<T>);
    alignas(T) std::byte local[N * sizeof(T)];
    std::vector<T> heap;
    T* get(std::size_t n) {
        if (n <= N) return reinterpret_cast<T*>(local);
        heap.resize(n);
        return heap.data();
    }
};

// Nearly every line that scrolls away has only narrow cells without marks:
// its text and its runs in one pass. False, with `out` untouched but for
// its runs and text, at the first cell that is not.
bool compactPlain(const Cell* cells, int kept, CompactLine& out) {
    if (kept > UINT16_MAX) return false;
    Scratch<char, 4096> scratch;
    char* const text = scratch.get(static_cast<std::size_t>(kept) * 4);
    char* p = text;
    // A cell in the run's style with an ASCII character, narrow, unmarked,
    // matches `like` on the bytes of `mask`: one test for the usual cell.
    const CellBytes mask = kStyleMask | kPlainMask;
    auto likeStyleOf = [](CellBytes c) { return (c & kStyleMask) | (kPristine & ~kStyleMask); };
    CellBytes like = likeStyleOf(bytesOf(cells[0]));
    int start = 0;
    for (int col = 0; col < kept; ++col) {
        const Cell& cell = cells[col];
        const CellBytes c = bytesOf(cell);
        if (isZero((c ^ like) & mask)) {
            *p++ = plainByte(cell);
            continue;
        }
        if (!isZero((c ^ like) & kStyleMask)) {
            out.runs.push_back({static_cast<std::uint16_t>(col - start), cells[start].style});
            start = col;
            like = likeStyleOf(c);
        }
        if (isZero((c ^ kPristine) & kPlainMask)) {
            *p++ = plainByte(cell);
        } else if (isZero((c ^ kPristine) & kShapeMask)) {
            p = putScalar(p, cell.ch);
        } else {
            out.runs.clear();
            return false;
        }
    }
    out.runs.push_back({static_cast<std::uint16_t>(kept - start), cells[start].style});
    out.text.assign(text, p);
    out.cells.clear();
    return true;
}

// Any other line: text, runs and the cell table in one pass. The table is
// kept only when some cell is not narrow and unmarked.
void compactCells(const Line& line, const Cell* cells, int kept, CompactLine& out) {
    // Four bytes at most a scalar; the text takes them in one copy.
    std::size_t room = static_cast<std::size_t>(kept) * 4;
    if (!line.extras.empty()) {
        for (int col = 0; col < kept; ++col) room += line.marksOf(cells[col]).size() * 4;
    }
    Scratch<char, 4096> textScratch;
    char* const text = textScratch.get(room);
    char* p = text;
    Scratch<CompactLine::CellSpan, 1024> spanScratch;
    CompactLine::CellSpan* const spans = spanScratch.get(static_cast<std::size_t>(kept));
    CompactLine::CellSpan* span = spans;
    bool irregular = false;
    int runStart = 0;
    StyleWords runStyle = styleWords(cells[0]);
    for (int col = 0; col < kept; ++col) {
        const Cell& c = cells[col];
        if (!sameStyle(c, runStyle) || col - runStart == UINT16_MAX) {
            out.runs.push_back({static_cast<std::uint16_t>(col - runStart), cells[runStart].style});
            runStart = col;
            runStyle = styleWords(c);
        }
        if (c.width == 0 && col > 0 && cells[col - 1].width == 2) continue;  // right half: no text
        char* start = p;
        if (c.width == 1 && c.extra == 0) {
            p = putScalar(p, c.ch == 0 ? U' ' : c.ch);
            *span++ = {static_cast<std::uint16_t>(p - start), 1};
            continue;
        }
        irregular = true;
        p = putScalar(p, c.ch == 0 || c.width == 0 ? U' ' : c.ch);
        if (c.width != 0) {
            for (char32_t mark : line.marksOf(c)) p = putScalar(p, mark);
        }
        // A wide character on a one-column screen has no right half.
        const auto width = static_cast<std::uint8_t>(c.width == 2 && (col + 1 < kept || line.cols() == 1) ? 2 : 1);
        *span++ = {static_cast<std::uint16_t>(p - start), width};
    }
    out.runs.push_back({static_cast<std::uint16_t>(kept - runStart), cells[runStart].style});
    if (irregular) {
        out.cells.assign(spans, span);
    } else {
        out.cells.clear();
    }
    out.text.assign(text, p);
}

}  // namespace

CompactLine compactLine(const Line& line) {
    CompactLine out;
    compactLine(line, out);
    return out;
}

void Line::materializeWide() {
    lazy = false;
    lazyWide = false;
    uniform = false;
    complex = wideIrregular;
    const int n = cols();
    const char* text = ascii.data();
    Cell* const out = cells.data();
    const Cell blank{0, uniformStyle, 1, 0};
    const Cell rightHalf{0, uniformStyle, 0, 0};
    int col = 0;
    for (int i = 0; i < wideCount && col < n; ++i) {
        const CellSpan span = wideCells[static_cast<std::size_t>(i)];
        Cell& cell = out[col];
        cell = blank;
        std::size_t at = decodeValidScalar(text, cell.ch);
        cell.width = span.width;
        if (at < span.bytes) {
            std::u32string marks;
            while (at < span.bytes) {
                char32_t mark = 0;
                at += decodeValidScalar(text + at, mark);
                marks.push_back(mark);
            }
            extras.push_back(std::move(marks));
            cell.extra = static_cast<std::uint16_t>(extras.size());
        }
        if (span.width == 2 && col + 1 < n) out[col + 1] = rightHalf;
        text += span.bytes;
        col += span.width;
    }
    const int written = std::min(uniformEnd, n);
    if (staleEnd > written) fillCells(cells.data() + written, cells.data() + std::min(staleEnd, n), Cell{});
    wideCount = 0;
}

int compactLine(const Line& line, CompactLine& out) {
    out.runs.clear();
    out.end = line.end;
    if (line.lazy && line.lazyWide) {
        // The text as it came, less the trailing blanks that look empty.
        std::size_t bytes = line.ascii.size();
        auto spans = static_cast<std::size_t>(line.wideCount);
        int kept = line.uniformEnd;
        if (line.uniformStyle.blankIsInvisible()) {
            while (spans > 0 && line.wideCells[spans - 1].bytes == 1 && line.ascii[bytes - 1] == ' ') {
                --spans;
                --bytes;
                --kept;
            }
        }
        out.text.assign(line.ascii.data(), bytes);
        if (kept > 0) out.runs.push_back({static_cast<std::uint16_t>(kept), line.uniformStyle});
        if (line.wideIrregular) {
            out.cells.assign(line.wideCells.begin(), line.wideCells.begin() + static_cast<std::ptrdiff_t>(spans));
        } else {
            out.cells.clear();
        }
        return std::max(line.uniformEnd, line.staleEnd);
    }
    const Cell* cells = line.cells.data();
    if (line.uniform && line.uniformEnd <= line.cols() && line.uniformEnd <= UINT16_MAX) {
        // ASCII in one style up to uniformEnd, never written after it.
        int kept = line.uniformEnd;
        if (line.lazy) {
            // The text as it is: a copy.
            if (line.uniformStyle.blankIsInvisible()) {
                while (kept > 0 && line.ascii[static_cast<std::size_t>(kept - 1)] == ' ') --kept;
            }
            out.text.assign(line.ascii.data(), static_cast<std::size_t>(kept));
        } else {
            if (line.uniformStyle.blankIsInvisible()) {
                while (kept > 0 && cells[kept - 1].ch == U' ') --kept;
            }
            out.text.resize(static_cast<std::size_t>(kept));
            char* text = out.text.data();
            for (int col = 0; col < kept; ++col) text[col] = static_cast<char>(cells[col].ch);
        }
        if (kept > 0) out.runs.push_back({static_cast<std::uint16_t>(kept), line.uniformStyle});
        out.cells.clear();
        return line.lazy ? std::max(line.uniformEnd, line.staleEnd) : line.uniformEnd;
    }
    const Tail tail = tailOf(cells, line.cols());
    const int kept = tail.kept;
    if (kept == 0) {
        out.text.clear();
        out.cells.clear();
        return tail.pristine;
    }
    if (!line.complex && line.extras.empty() && compactPlain(cells, kept, out)) return tail.pristine;

    compactCells(line, cells, kept, out);
    return tail.pristine;
}

void expandLine(const CompactLine& line, int cols, Line& out) {
    out.reset(cols, Style{});
    out.end = line.end;
    if (cols <= 0) return;
    out.complex = !line.cells.empty();
    forEachCell(line, [&](int col, int width, std::string_view cellText) {
        if (col >= cols || cellText.empty()) return;
        Cell& cell = out.cells[static_cast<std::size_t>(col)];
        auto first = text::decodeScalar(cellText, 0);
        cell.ch = first.scalar == U' ' ? 0 : first.scalar;
        if (first.length < cellText.size()) {
            std::u32string marks;
            for (std::size_t pos = first.length; pos < cellText.size();) {
                auto next = text::decodeScalar(cellText, pos);
                marks.push_back(next.scalar);
                pos += next.length;
            }
            out.extras.push_back(std::move(marks));
            cell.extra = static_cast<std::uint16_t>(out.extras.size());
        }
        if (width == 2 && col + 1 < cols) {
            cell.width = 2;
            out.cells[static_cast<std::size_t>(col + 1)].width = 0;
        } else if (width == 2 && cols == 1) {
            cell.width = 2;  // kept whole: the screen is too narrow for it
        }
    });
    int col = 0;
    for (const auto& run : line.runs) {
        for (int i = 0; i < run.columns && col < cols; ++i, ++col) out.cells[static_cast<std::size_t>(col)].style = run.style;
    }
}

std::string lineText(const Line& line, int from, int to, bool trim) {
    std::string out;
    from = std::max(from, 0);
    to = std::min(to, line.cols());
    for (int col = from; col < to; ++col) {
        if (line.isRightHalf(col)) continue;
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        if (c.width == 0) {
            out.push_back(' ');
        } else {
            appendCell(out, line, c);
        }
    }
    if (trim) trimTrailingBlanks(out);
    return out;
}

std::string lineText(const Line& line) { return lineText(line, 0, line.cols()); }

std::string lineText(const CompactLine& line) {
    std::string out = line.text;
    trimTrailingBlanks(out);
    return out;
}

}  // namespace orvane::terminal
