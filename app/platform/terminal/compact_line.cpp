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
// test a cell as one word against a mask of the fields that matter.
using namespace cell_word;

// A blank that looks empty and may be left off the end of a line: a space
// or nothing, narrow, unmarked, in a style whose blank shows nothing.
constexpr std::uint64_t kBlankMask = ~(kStyleMask | std::uint64_t{U' '});
// A narrow unmarked cell (regular: one scalar of text), and one that is
// also ASCII or never written (plain: one byte of text).
constexpr std::uint64_t kShapeMask = kWidthMask | kExtraMask;
constexpr std::uint64_t kPlainMask = kShapeMask | (kCharMask & ~std::uint64_t{0x7F});

inline std::uint64_t wordAt(const Cell* cells, int col) { return cellWord(cells[col]); }
inline std::uint16_t styleIdOf(std::uint64_t w) { return static_cast<std::uint16_t>(w >> kStyleShift); }

// Where the trailing never-written cells start, and where the trailing
// blanks that look empty start (those written too, with a colour or bold).
struct Tail {
    int pristine;
    int kept;
};
Tail tailOf(const Line& line) {
    const Cell* cells = line.cells.data();
    int pristine = line.cols();
    while (pristine >= 4 && ((wordAt(cells, pristine - 1) ^ kPristine) | (wordAt(cells, pristine - 2) ^ kPristine) |
                             (wordAt(cells, pristine - 3) ^ kPristine) | (wordAt(cells, pristine - 4) ^ kPristine)) == 0) {
        pristine -= 4;
    }
    while (pristine > 0 && wordAt(cells, pristine - 1) == kPristine) --pristine;
    int kept = pristine;
    while (kept > 0) {
        const std::uint64_t w = wordAt(cells, kept - 1);
        if (((w ^ kPristine) & kBlankMask) != 0) break;
        const std::uint16_t id = styleIdOf(w);
        if (id != 0 && !line.styleOf(cells[kept - 1]).blankIsInvisible()) break;
        --kept;
    }
    return {pristine, kept};
}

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
bool compactPlain(const Line& line, int kept, CompactLine& out) {
    if (kept > UINT16_MAX) return false;
    const Cell* cells = line.cells.data();
    Scratch<char, 4096> scratch;
    char* const text = scratch.get(static_cast<std::size_t>(kept) * 4);
    char* p = text;
    // A cell in the run's style with an ASCII character, narrow, unmarked,
    // matches `like` on the bits of `mask`: one test for the usual cell.
    constexpr std::uint64_t mask = kStyleMask | kPlainMask;
    auto likeStyleOf = [](std::uint64_t w) { return (w & kStyleMask) | kPristine; };
    std::uint64_t like = likeStyleOf(wordAt(cells, 0));
    int start = 0;
    for (int col = 0; col < kept; ++col) {
        const std::uint64_t c = wordAt(cells, col);
        if (((c ^ like) & mask) == 0) {
            *p++ = c == like ? ' ' : static_cast<char>(c);
            continue;
        }
        if (((c ^ like) & kStyleMask) != 0) {
            out.runs.push_back({static_cast<std::uint16_t>(col - start), line.styleAt(start)});
            start = col;
            like = likeStyleOf(c);
        }
        if (((c ^ kPristine) & kPlainMask) == 0) {
            *p++ = (c & kCharMask) == 0 ? ' ' : static_cast<char>(c);
        } else if (((c ^ kPristine) & kShapeMask) == 0) {
            p = putScalar(p, static_cast<char32_t>(c & kCharMask));
        } else {
            out.runs.clear();
            return false;
        }
    }
    out.runs.push_back({static_cast<std::uint16_t>(kept - start), line.styleAt(start)});
    out.text.assign(text, p);
    out.cells.clear();
    return true;
}

// Any other line: text, runs and the cell table in one pass. The table is
// kept only when some cell is not narrow and unmarked.
void compactCells(const Line& line, int kept, CompactLine& out) {
    const Cell* cells = line.cells.data();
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
    std::uint16_t runStyle = cells[0].styleId;
    for (int col = 0; col < kept; ++col) {
        const Cell& c = cells[col];
        if (c.styleId != runStyle || col - runStart == UINT16_MAX) {
            out.runs.push_back({static_cast<std::uint16_t>(col - runStart), line.styleAt(runStart)});
            runStart = col;
            runStyle = c.styleId;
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
    out.runs.push_back({static_cast<std::uint16_t>(kept - runStart), line.styleAt(runStart)});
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
    const std::uint16_t style = styleId(uniformStyle);
    const Cell blank{0, style, 1, 0};
    const Cell rightHalf{0, style, 0, 0};
    int col = 0;
    for (int i = 0; i < wideCount && col < n; ++i) {
        const CellSpan span = wideCells[static_cast<std::size_t>(i)];
        Cell& cell = out[col];
        cell = blank;
        char32_t ch = 0;
        std::size_t at = decodeValidScalar(text, ch);
        cell.ch = ch;
        cell.setWidth(span.width);
        if (at < span.bytes) {
            std::u32string marks;
            while (at < span.bytes) {
                char32_t mark = 0;
                at += decodeValidScalar(text + at, mark);
                marks.push_back(mark);
            }
            cell.setExtra(addMarks(std::move(marks)));
        }
        if (span.width == 2 && col + 1 < n) out[col + 1] = rightHalf;
        text += span.bytes;
        col += span.width;
    }
    const int written = std::min(uniformEnd, n);
    if (staleEnd > written) fillCells(cells.data() + written, cells.data() + std::min(staleEnd, n), Cell{});
    staleEnd = written;
    wideCount = 0;
}

std::uint16_t Line::internStyle(const Style& style) {
    // Newest first: the styles written last are the ones written again.
    for (std::size_t i = styles.size(); i-- > 0;) {
        if (styles[i] == style) return lastStyleId = static_cast<std::uint16_t>(i + 1);
    }
    constexpr std::size_t kMostIds = UINT16_MAX;
    const std::size_t room = std::clamp<std::size_t>(2 * cells.size() + 16, 64, kMostIds);
    if (styles.size() >= room) {
        // Full: the styles still named stay, under new ids in order of use.
        std::vector<std::uint16_t> renamed(styles.size() + 1, 0);
        std::vector<Style> kept;
        for (Cell& c : cells) {
            if (c.styleId == 0 || c.styleId > styles.size()) {
                c.styleId = 0;
                continue;
            }
            std::uint16_t& to = renamed[c.styleId];
            if (to == 0) {
                kept.push_back(styles[c.styleId - 1u]);
                to = static_cast<std::uint16_t>(kept.size());
            }
            c.styleId = to;
        }
        styles = std::move(kept);
        lastStyleId = 0;
        // Only a line of tens of thousands of columns, each its own style.
        if (styles.size() >= kMostIds) return 0;
    }
    styles.push_back(style);
    return lastStyleId = static_cast<std::uint16_t>(styles.size());
}

int compactLine(const Line& line, CompactLine& out) {
    if (int pristineFrom = 0; compactPlainText(line, out, pristineFrom)) return pristineFrom;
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
        if (line.lazy && !line.lazyRuns.empty()) {
            // The text as it is, and its runs less the trailing blanks
            // that look empty.
            std::size_t runs = line.lazyRuns.size();
            int runStart = line.runStart;
            const Style* style = &line.uniformStyle;
            while (kept > 0 && line.ascii[static_cast<std::size_t>(kept - 1)] == ' ') {
                while (kept <= runStart && runs > 0) {
                    --runs;
                    runStart -= line.lazyRuns[runs].columns;
                    style = &line.lazyRuns[runs].style;
                }
                if (!style->blankIsInvisible()) break;
                --kept;
            }
            out.text.assign(line.ascii.data(), static_cast<std::size_t>(kept));
            int col = 0;
            for (const StyleRun& run : line.lazyRuns) {
                if (col >= kept) break;
                const int n = std::min<int>(run.columns, kept - col);
                out.runs.push_back({static_cast<std::uint16_t>(n), run.style});
                col += n;
            }
            if (kept > col) out.runs.push_back({static_cast<std::uint16_t>(kept - col), line.uniformStyle});
            out.cells.clear();
            return std::max(line.uniformEnd, line.staleEnd);
        }
        // A lazy line in one style went the quick way above.
        if (line.uniformStyle.blankIsInvisible()) {
            while (kept > 0 && cells[kept - 1].ch == U' ') --kept;
        }
        out.text.resize(static_cast<std::size_t>(kept));
        char* text = out.text.data();
        for (int col = 0; col < kept; ++col) text[col] = static_cast<char>(cells[col].ch);
        if (kept > 0) out.runs.push_back({static_cast<std::uint16_t>(kept), line.uniformStyle});
        out.cells.clear();
        return line.uniformEnd;
    }
    const Tail tail = tailOf(line);
    const int kept = tail.kept;
    if (kept == 0) {
        out.text.clear();
        out.cells.clear();
        return tail.pristine;
    }
    if (!line.complex && line.extras.empty() && compactPlain(line, kept, out)) return tail.pristine;

    compactCells(line, kept, out);
    return tail.pristine;
}

void expandLine(const CompactLine& line, int cols, Line& out) {
    out.reset(cols, Style{});
    out.end = line.end;
    if (cols <= 0) return;
    out.staleEnd = cols;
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
            cell.setExtra(out.addMarks(std::move(marks)));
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
        const std::uint16_t id = out.styleId(run.style);
        for (int i = 0; i < run.columns && col < cols; ++i, ++col) out.cells[static_cast<std::size_t>(col)].styleId = id;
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
