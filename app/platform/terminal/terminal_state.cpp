// The terminal state over the screen model: what each character, control,
// escape and control sequence the parser hands over does to the cursor,
// the modes, the pen and the lines. Follows xterm where terminals differ.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform/terminal/char_width.hpp"
#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/sgr.hpp"
#include "app/platform/terminal/vt_parser_impl.hpp"
#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

// DEC special graphics for '_' to '~': line drawing and a few symbols.
constexpr char32_t kDecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// The marks a cell keeps: enough for any real cluster (a family emoji has
// seven parts), bounded against a stream of combining marks.
constexpr std::size_t kMaxMarks = 32;
// Links kept on cells: a long URI or a flood of new ones is not kept.
constexpr std::size_t kMaxLinkLength = 4096;
constexpr std::size_t kMaxLinkBytes = 4u << 20;

constexpr std::uint8_t kAscii = 0;
constexpr std::uint8_t kGraphics = 1;

std::string num(int n) { return std::to_string(n); }

// Appends the UTF-8 of `ch` (a scalar the parser decoded); returns its bytes.
inline std::uint16_t appendScalar(std::string& out, char32_t ch) {
    char buf[4];
    std::uint16_t n;
    if (ch < 0x80) {
        buf[0] = static_cast<char>(ch);
        n = 1;
    } else if (ch < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (ch >> 6));
        buf[1] = static_cast<char>(0x80 | (ch & 0x3F));
        n = 2;
    } else if (ch < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (ch >> 12));
        buf[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (ch & 0x3F));
        n = 3;
    } else {
        buf[0] = static_cast<char>(0xF0 | ((ch >> 18) & 0x07));
        buf[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (ch & 0x3F));
        n = 4;
    }
    out.append(buf, n);
    return n;
}

// A lazy line of ASCII goes on as wide text.
void toWideText(Line& line) {
    if (line.lazyWide) return;
    line.lazyWide = true;
    line.uniform = false;
    line.wideIrregular = false;
    // The text so far is already the start of `ascii`.
    line.ascii.resize(static_cast<std::size_t>(line.uniformEnd));
    // Room for a cell a column: the text never holds more.
    if (line.wideCells.size() < line.cells.size()) line.wideCells.resize(line.cells.size());
    std::fill_n(line.wideCells.data(), line.uniformEnd, CellSpan{1, 1});
    line.wideCount = line.uniformEnd;
}

}  // namespace

// --- Printing ----------------------------------------------------------------

bool Screen::takesWideText(const Line& line, int col) const {
    return line.lazy && !insertMode_ && col == line.uniformEnd && cols_ >= 2 && cols_ <= UINT16_MAX &&
           line.lazyRuns.empty() && (line.uniformEnd == 0 || line.uniformStyle == pen_);
}

// Inside the parser's loop (instantiated at the end of this file): a run
// costs no call of its own. GCC warns that a virtual function may be called
// where it cannot be inlined; the vtable's copy is such a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
void Screen::printAscii(const char* bytes, std::size_t count) {
    if (count == 0) return;
    printAsciiIn(bytes, count, bytes + count);
}

[[gnu::always_inline]] void Screen::printAsciiIn(const char* bytes, std::size_t count, const char* end) {
    // Most runs are a few characters between two colour changes, written at
    // the end of a plain line and short of the margin: taken here without a
    // call.
    const int col = cursor_.col;
    // The parser hands over no empty run.
    if (pendingWrap_ || insertMode_ || count >= static_cast<std::size_t>(std::max(cols_ - col, 0)) ||
        charsets_[shift_] == kGraphics) [[unlikely]] {
        printAsciiSlow(bytes, count);
        return;
    }
    Line& line = cursorLine();
    if (!line.lazy || line.lazyWide || col > line.uniformEnd) [[unlikely]] {
        printAsciiSlow(bytes, count);
        return;
    }
    if (line.uniformStyle == pen_) {
        if (col < line.runStart) [[unlikely]] {
            printAsciiSlow(bytes, count);
            return;
        }
    } else if (line.uniformEnd == 0) {
        // The first text of a blank line.
        line.lazyRuns.clear();
        line.runStart = 0;
        line.uniformStyle = pen_;
    } else if (col == line.uniformEnd && cols_ <= UINT16_MAX) [[likely]] {
        // The new colour starts a run at the end: most runs.
        line.lazyRuns.push_back({static_cast<std::uint16_t>(col - line.runStart), line.uniformStyle});
        line.runStart = col;
        line.uniformStyle = pen_;
    } else {
        printAsciiSlow(bytes, count);
        return;
    }
    const int row = cursor_.row;
    const int to = col + static_cast<int>(count);
    // A short run at the text's end is copied in one or two fixed moves of
    // sixteen bytes where the chunk and the line have them: the bytes past
    // the run fall after uniformEnd, which mean nothing.
    char* const into = line.ascii.data() + col;
    const std::size_t room = line.ascii.size() - static_cast<std::size_t>(col);
    const std::size_t readable = static_cast<std::size_t>(end - bytes);
    if (to >= line.uniformEnd && count <= 16 && room >= 16 && readable >= 16) {
        std::memcpy(into, bytes, 16);
    } else if (to >= line.uniformEnd && count <= 32 && room >= 32 && readable >= 32) {
        std::memcpy(into, bytes, 16);
        std::memcpy(into + 16, bytes + 16, 16);
    } else {
        std::memcpy(into, bytes, count);
    }
    line.uniformEnd = std::max(line.uniformEnd, to);
    if (!damage_.all) {
        auto& span = damage_.cols[static_cast<std::size_t>(row)];
        span.first = std::min(span.first, col);
        span.second = std::max(span.second, to);
        damage_.rows[static_cast<std::size_t>(row)] = true;
        damage_.any = true;
    }
    lastCell_ = {row, to - 1, false, 0};
    lastGlyph_ = {static_cast<unsigned char>(bytes[count - 1]), 1, false};
    cursor_.col = to;
}
#pragma GCC diagnostic pop

void Screen::printAsciiSlow(const char* bytes, std::size_t count) {
    // A short run that printAscii() left, such as a line written anew from
    // its left or a line's cells written over: still in one pass when the
    // line takes it as text or holds cells.
    const int col = cursor_.col;
    if (!pendingWrap_ && !insertMode_ && count > 0 && count < static_cast<std::size_t>(std::max(cols_ - col, 0)) &&
        charsets_[shift_] != kGraphics) {
        const int row = cursor_.row;
        Line& line = cursorLine();
        const int take = static_cast<int>(count);
        const bool cells = !line.lazy;
        if (cells || (!line.lazyWide && col <= line.uniformEnd && takesAsText(line, col, take))) {
            if (cells) {
                writeCells(line, col, bytes, take);
            } else {
                std::memcpy(line.ascii.data() + col, bytes, count);
            }
            const int to = col + take;
            if (!cells) line.uniformEnd = std::max(line.uniformEnd, to);
            markCells(row, col, to);
            lastCell_ = {row, to - 1, false, 0};
            lastGlyph_ = {static_cast<unsigned char>(bytes[count - 1]), 1, false};
            cursor_.col = to;
            return;
        }
    }
    if (charsets_[shift_] == kGraphics) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b >= 0x5f) {
                const char32_t ch = kDecGraphics[b - 0x5f];
                printCluster(ch, charInfo(ch));
            } else {
                writeAsciiRun(bytes + i, 1);
            }
        }
        return;
    }
    while (count > 0) {
        const int n = static_cast<int>(std::min<std::size_t>(count, 1u << 20));
        writeAsciiRun(bytes, n);
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Whether a lazy line of ASCII takes `take` characters at `col` (at most
// its end) as text, and if so sets the style they go in: the last run's
// style, or a new run at the end, or all of the line written anew.
bool Screen::takesAsText(Line& line, int col, int take) {
    if (line.uniformEnd == 0 || (col == 0 && take >= line.uniformEnd)) {
        line.lazyRuns.clear();
        line.runStart = 0;
        line.uniformStyle = pen_;
        return true;
    }
    if (line.uniformStyle == pen_) return col >= line.runStart;
    // Only a line narrow enough for a run's columns splits into runs.
    if (col != line.uniformEnd || cols_ > UINT16_MAX) return false;
    line.lazyRuns.push_back({static_cast<std::uint16_t>(col - line.runStart), line.uniformStyle});
    line.runStart = col;
    line.uniformStyle = pen_;
    return true;
}

// Nearly all output: narrow characters without marks, written a line's
// worth at a time.
void Screen::writeAsciiRun(const char* p, int n) {
    while (n > 0) {
        wrapIfPending();
        const int row = cursor_.row;
        int col = cursor_.col;
        Line& line = cursorLine();
        const int room = cols_ - col;
        if (!autowrap_ && n > room) {
            // Past the margin each character overwrites the last column:
            // only the last one stays there.
            if (room > 1) writeAsciiRun(p, room - 1);
            writeAsciiRun(p + n - 1, 1);
            return;
        }
        const int take = std::min(n, room);
        const char* from = p;
        // The usual case, more text in the style of the line's end, is
        // decided here; takesAsText() sees to the others.
        if (line.lazy && !line.lazyWide && !insertMode_ && col <= line.uniformEnd &&
            ((col >= line.runStart && line.uniformStyle == pen_) || takesAsText(line, col, take))) {
            // Plain text from the left of a plain line: its bytes, and no
            // cell, until someone reads the cells.
            std::memcpy(line.ascii.data() + col, from, static_cast<std::size_t>(take));
            line.uniformEnd = std::max(line.uniformEnd, col + take);
            if (col + take == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
        } else if (line.lazyWide && takesWideText(line, col)) {
            line.ascii.append(from, static_cast<std::size_t>(take));
            std::fill_n(line.wideCells.data() + line.wideCount, take, CellSpan{1, 1});
            line.wideCount += take;
            line.uniformEnd = col + take;
            if (col + take == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
        } else {
            // Shifted first: a shift past the margin blanks the whole line,
            // which leaves it without cells again.
            if (insertMode_) shiftCells(row, col, cols_, -take);
            line.materialize();
            writeCells(line, col, from, take);
        }
        markCells(row, col, col + take);
        col += take;
        p = from + take;
        n -= take;
        lastCell_ = {row, col - 1, false, 0};
        lastGlyph_ = {static_cast<unsigned char>(from[take - 1]), 1, false};
        if (col >= cols_) {
            cursor_.col = cols_ - 1;
            pendingWrap_ = autowrap_;
        } else {
            cursor_.col = col;
        }
    }
}

// `take` narrow ASCII cells at `col`, in the pen, over what is there.
void Screen::writeCells(Line& line, int col, const char* from, int take) {
    Cell* cells = line.cells.data();
    if (cells[col].width != 1) clearWideAt(line, col);
    if (cells[col + take - 1].width != 1) clearWideAt(line, col + take - 1);
    if (col + take < cols_ && cells[col + take].width == 0) clearWideAt(line, col + take);
    // The pen as a cell's word with the character in its low bits: one
    // store a cell.
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t pen = cellWord(Cell{0, line.styleId(pen_), 1, 0});
    auto* out = reinterpret_cast<unsigned char*>(cells + col);
    for (int i = 0; i < take; ++i, out += sizeof(Cell)) {
        const std::uint64_t word = pen | static_cast<unsigned char>(from[i]);
        std::memcpy(out, &word, 8);
    }
    line.wroteCells(col + take);
    // The pad a wide character left is text now.
    if (col + take == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
    if (line.uniform) {
        // Written from the left without a gap, in one style (or all of
        // it again in a new one): the line stays uniform.
        const bool same = line.uniformEnd == 0 || line.uniformStyle == pen_;
        if (col <= line.uniformEnd && !insertMode_ && (same || (col == 0 && col + take >= line.uniformEnd))) {
            line.uniformEnd = std::max(line.uniformEnd, col + take);
            line.uniformStyle = pen_;
        } else {
            line.uniform = false;
        }
    }
}

void Screen::print(char32_t ch) {
    // C1 controls decoded from UTF-8 draw nothing.
    if (ch < 0xA0) return;
    const CharInfo info = charInfo(ch);
    if (lastCell_.row >= 0 && joinsCluster(info, lastCell_.afterJoiner, lastCell_.regional)) {
        attachToLastCell(ch, info);
        return;
    }
    if (info.width() == 0) {
        // A zero-width character (ZWSP, word joiner) has nothing to draw but
        // is text: it stays in the cell before it, for copy and search. REP
        // has nothing to repeat after it.
        if (lastCell_.row >= 0) {
            const LastCell cluster = lastCell_;
            attachToLastCell(ch, info);
            lastCell_ = cluster;
        } else {
            lastCell_.row = -1;
        }
        lastGlyph_ = {};
        return;
    }
    printCluster(ch, info);
}

namespace {

// The UTF-8 length of a scalar above ASCII in its shortest form.
inline std::size_t utf8Length(char32_t ch) { return ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// A character that starts a cluster of its own and takes one or two cells.
inline bool standsAlone(char32_t ch, CharInfo info) {
    return ch >= 0xA0 && (info.bits & (CharInfo::Extends | CharInfo::Regional | CharInfo::Ignorable)) == 0 &&
           info.width() != 0;
}

}  // namespace

namespace {

// How many of `chars` (at most `most`) fit from `col` to `cols` as cells of
// their own, or as the one mark of the cell before them, their cells written
// to `spans`. Apart from the screen, so that its few values stay in
// registers: this loop takes every wide character.
static_assert(sizeof(CellSpan) == 4 && offsetof(CellSpan, width) == 2 && std::endian::native == std::endian::little);
struct MeasuredRun {
    std::size_t count = 0;  // characters
    std::size_t cells = 0;
    std::size_t bytes = 0;
    int end = 0;
    int lastWidth = 0;
    // The last cell's character, and its mark (0 for none): what REP repeats.
    char32_t lastBase = 0;
    char32_t lastMark = 0;
    // Some cell is wide or carries a mark.
    bool irregular = false;
};
[[gnu::noinline]] MeasuredRun measureRun(const char32_t* chars, std::size_t most, int col, int cols, CellSpan* spans) {
    // The table in a register and no call in the loop: characters past it
    // (rare ones above the first two planes) go the long way.
    const std::uint8_t* const table = detail::infoTable;
    MeasuredRun out;
    out.end = col;
    if (table == nullptr || col >= cols) return out;
    // The cells left, counted down: the only value carried from one
    // character to the next besides the counts and the length.
    unsigned room = static_cast<unsigned>(cols - col);
    std::size_t n = 0;
    std::size_t cells = 0;
    std::size_t length = 0;
    bool anyMark = false;
    // The cell count when the last cell took a mark: it has one while no
    // cell follows.
    std::size_t markedCells = 0;
    for (; n < most; ++n) {
        const char32_t ch = chars[n];
        if (ch >= detail::kInfoTableSize || ch < 0xA0) break;
        const unsigned bits = table[ch];
        const unsigned w = bits & CharInfo::WidthMask;
        const auto size = static_cast<std::uint16_t>(2 + (ch >= 0x800) + (ch >= 0x10000));
        if ((bits & (CharInfo::Extends | CharInfo::Regional | CharInfo::Ignorable)) == 0 && w != 0 && w <= room) {
            room -= w;
            // One store a cell: the span as its word.
            const std::uint32_t span = size | (w << 16);
            std::memcpy(reinterpret_cast<unsigned char*>(spans + cells++), &span, sizeof span);
            length += size;
            continue;
        }
        // A mark on the cell just measured, its first: a variation selector
        // or skin tone after an emoji, an accent. Joiners, a second mark and
        // a skin tone on a narrow character go the long way.
        if (cells == 0 || markedCells == cells || (bits & (CharInfo::Extends | CharInfo::Joiner | CharInfo::Regional | CharInfo::Ignorable)) !=
                                          CharInfo::Extends) {
            break;
        }
        CellSpan& cell = spans[cells - 1];
        if (cell.width == 1 && isSkinTone(ch)) break;
        if (cell.width == 1 && ch == kVariationSelector16 && (table[chars[n - 1]] & CharInfo::Emoji) != 0) {
            // The emoji form: two cells, when the line has room for them.
            if (room == 0) break;
            --room;
            cell.width = 2;
        }
        cell.bytes = static_cast<std::uint16_t>(cell.bytes + size);
        length += size;
        markedCells = cells;
        anyMark = true;
    }
    out.count = n;
    out.cells = cells;
    out.bytes = length;
    out.end = cols - static_cast<int>(room);
    if (cells > 0) {
        const bool marked = markedCells == cells;
        out.lastWidth = spans[cells - 1].width;
        out.lastBase = marked ? chars[n - 2] : chars[n - 1];
        out.lastMark = marked ? chars[n - 1] : 0;
    }
    // Wide cells take more columns than there are cells.
    out.irregular = anyMark || out.end - col != static_cast<int>(cells);
    return out;
}

}  // namespace

// A run of characters without a virtual call each; what a line of text
// can take as text goes in one go.
void Screen::printRun(const char32_t* chars, std::size_t count, std::string_view utf8) {
    std::size_t i = 0;
    std::size_t at = 0;
    // A line that holds cells takes no text until another line is reached.
    int refusedRow = -1;
    while (i < count) {
        if (cursor_.row != refusedRow || pendingWrap_) {
            std::size_t bytes = 0;
            bool refused = false;
            i += printAsText(chars + i, count - i, utf8.data() + at, bytes, refused);
            at += bytes;
            refusedRow = refused ? cursor_.row : -1;
        }
        if (i < count) {
            at += utf8Length(chars[i]);
            Screen::print(chars[i++]);
        }
    }
}

// Characters that stand alone, appended to a lazy line at the cursor: their
// bytes join the line's text as they came, and the damage, cursor and last
// glyph are set once. Returns how many it took, and in `bytes` their
// UTF-8; 0 leaves everything to print(), and `refused` says the line
// would not take text at all.
std::size_t Screen::printAsText(const char32_t* chars, std::size_t count, const char* utf8, std::size_t& bytes,
                                bool& refused) {
    const CharInfo first = charInfo(chars[0]);
    if (!standsAlone(chars[0], first) || (lastCell_.row >= 0 && lastCell_.afterJoiner && first.has(CharInfo::Pictographic))) {
        return 0;
    }
    wrapIfPending();
    const int row = cursor_.row;
    const int start = cursor_.col;
    Line& line = cursorLine();
    // A line starts as wide text only for a long run: a word or two of
    // it between colour changes would be turned into cells again at once.
    constexpr std::size_t kRunToStart = 8;
    if (!takesWideText(line, start) || (!line.lazyWide && count < kRunToStart)) {
        refused = true;
        return 0;
    }
    // How many fit and stand alone, and their widths, first; then the
    // line's buffers grow once.
    toWideText(line);
    // Locals throughout: the stores below could alias any member.
    // A span a cell, and never more cells than columns: the vector holds
    // a line's worth.
    CellSpan* const spans = line.wideCells.data() + line.wideCount;
    const int cols = cols_;
    const MeasuredRun run = measureRun(chars, count, start, cols, spans);
    const std::size_t n = run.count;
    const int col = run.end;
    const int width = run.lastWidth;
    const std::size_t length = run.bytes;
    if (n == 0) return 0;
    line.ascii.append(utf8, length);
    line.wideCount += static_cast<int>(run.cells);
    bytes = length;
    if (run.irregular) line.wideIrregular = true;
    line.uniformEnd = col;
    line.uniformStyle = pen_;
    if (col == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
    // REP's glyph once for the run: its last cell.
    lastCell_ = {row, col - width, false, 0};
    lastGlyph_ = {run.lastBase, static_cast<std::int16_t>(width), run.lastMark != 0};
    if (run.lastMark != 0) lastGlyphMarks_.assign(1, run.lastMark);
    markCells(row, start, col);
    if (col >= cols_) {
        cursor_.col = cols_ - 1;
        pendingWrap_ = autowrap_;
    } else {
        cursor_.col = col;
    }
    return n;
}

void Screen::printCluster(char32_t ch, CharInfo info) {
    int width = std::min(info.width(), cols_);
    wrapIfPending();
    if (width == 2 && cursor_.col == cols_ - 1) {
        // A wide character does not fit in the last column: it goes to the
        // next line, or with autowrap off stays on this one.
        if (autowrap_) {
            blankCells(lineAt(cursor_.row), cursor_.col, cols_);
            markCells(cursor_.row, cursor_.col, cols_);
            if (lineFeedAdvances()) lineAt(cursor_.row).end = LineEnd::WrappedPadded;
            cursor_.col = 0;
            lineFeed();
        } else {
            cursor_.col = cols_ - 2;
        }
    }
    const int row = cursor_.row;
    const int col = cursor_.col;
    Line& raw = active()[static_cast<std::size_t>(row)];
    if (raw.lazyWide && takesWideText(raw, col)) {
        // Text at the end of a line of wide text: its bytes, and no cell.
        toWideText(raw);
        raw.wideCells[static_cast<std::size_t>(raw.wideCount++)] = {appendScalar(raw.ascii, ch), static_cast<std::uint8_t>(width)};
        if (width == 2) raw.wideIrregular = true;
        raw.uniformEnd = col + width;
        raw.uniformStyle = pen_;
        if (col + width == cols_ && raw.end == LineEnd::WrappedPadded) raw.end = LineEnd::Wrapped;
    } else {
        if (insertMode_) shiftCells(row, col, cols_, -width);
        Line& line = lineAt(row);
        Cell* cells = line.cells.data();
        if (cells[col].width != 1) clearWideAt(line, col);
        if (width == 2 && cells[col + 1].width != 1) clearWideAt(line, col + 1);
        if (col + width < cols_ && cells[col + width].width == 0) clearWideAt(line, col + width);
        line.uniform = false;
        const std::uint16_t style = line.styleId(pen_);
        cells[col] = Cell{ch, style, static_cast<unsigned>(width), 0};
        line.wroteCells(col + width);
        if (col + width == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
        if (width == 2) {
            cells[col + 1] = Cell{0, style, 0, 0};
            line.complex = true;
        }
    }
    lastCell_ = {row, col, false, info.has(CharInfo::Regional) ? 1 : 0};
    lastGlyph_ = {ch, static_cast<std::int16_t>(width), false};
    markCells(row, col, col + width);
    if (col + width >= cols_) {
        cursor_.col = cols_ - 1;
        pendingWrap_ = autowrap_;
    } else {
        cursor_.col = col + width;
    }
}

void Screen::attachToLastCell(char32_t ch, CharInfo info) {
    if (lastCell_.row >= rows_ || lastCell_.col >= cols_) return;
    Line& raw = active()[static_cast<std::size_t>(lastCell_.row)];
    if (raw.lazy && raw.uniformEnd > 0 && cols_ >= 2 && cols_ <= UINT16_MAX && raw.lazyRuns.empty() &&
        lastCell_.col == raw.uniformEnd - (raw.lazyWide ? raw.wideCells[static_cast<std::size_t>(raw.wideCount - 1)].width : 1)) {
        attachToWideText(raw, ch, info);
        return;
    }
    Line& line = lineAt(lastCell_.row);
    Cell& cell = line.cells[static_cast<std::size_t>(lastCell_.col)];
    if (cell.ch == 0 || cell.width == 0) return;
    line.complex = true;
    line.uniform = false;
    if (cell.extra == 0) {
        // Marks of cells written over stay in the line until it is cleared;
        // a line rewritten again and again drops them here, so its marks
        // never hold more than a few entries a cell.
        if (line.extras.size() >= std::min<std::size_t>(2 * static_cast<std::size_t>(cols_) + 16, Cell::kMaxExtra)) {
            std::vector<std::u32string> kept;
            for (Cell& c : line.cells) {
                if (c.extra == 0 || c.extra > line.extras.size()) {
                    c.extra = 0;
                    continue;
                }
                kept.push_back(std::move(line.extras[c.extra - 1u]));
                c.setExtra(kept.size());
            }
            line.extras = std::move(kept);
        }
        const std::uint16_t extra = line.addMarks(std::u32string(1, ch));
        if (extra == 0) return;
        cell.setExtra(extra);
    } else {
        std::u32string& marks = line.extras[cell.extra - 1u];
        if (marks.size() >= kMaxMarks) return;
        marks.push_back(ch);
    }
    lastCell_.afterJoiner = info.has(CharInfo::Joiner);
    if (info.has(CharInfo::Regional)) ++lastCell_.regional;
    const int col = lastCell_.col;
    if (cell.width == 1 && col + 1 < cols_ && widensToEmoji(cell.ch, ch)) {
        // The emoji form of a narrow character takes two cells.
        if (line.cells[static_cast<std::size_t>(col + 1)].width == 2) clearWideAt(line, col + 1);
        if (col + 2 < cols_ && line.cells[static_cast<std::size_t>(col + 2)].width == 0) clearWideAt(line, col + 2);
        line.cells[static_cast<std::size_t>(col + 1)] = Cell{0, cell.styleId, 0, 0};
        line.wroteCells(col + 2);
        cell.width = 2;
        stepOverWidenedCell(col);
    }
    lastGlyph_ = {cell.ch, static_cast<std::int16_t>(cell.width), true};
    lastGlyphMarks_ = line.extras[cell.extra - 1u];
    markCells(lastCell_.row, lastCell_.col, lastCell_.col + 2);
}

// A cursor just after a cell that became two wide moves past its second
// half, as if the wide character had been printed.
void Screen::stepOverWidenedCell(int col) {
    if (cursor_.row != lastCell_.row || pendingWrap_ || cursor_.col != col + 1) return;
    if (col + 2 >= cols_) {
        cursor_.col = cols_ - 1;
        pendingWrap_ = autowrap_;
    } else {
        cursor_.col = col + 2;
    }
}

// The same for the last cell of a line of text: the mark joins its bytes.
void Screen::attachToWideText(Line& line, char32_t ch, CharInfo info) {
    toWideText(line);
    CellSpan& span = line.wideCells[static_cast<std::size_t>(line.wideCount - 1)];
    const std::string_view cellText = std::string_view(line.ascii).substr(line.ascii.size() - span.bytes);
    if (cellText.size() > kMaxMarks) {
        // Only a cell of many marks could be full.
        std::size_t scalars = 0;
        for (char b : cellText) scalars += (static_cast<unsigned char>(b) & 0xC0) != 0x80 ? 1 : 0;
        if (scalars > kMaxMarks) return;
    }
    char32_t base = 0;
    const std::size_t baseLength = decodeValidScalar(cellText.data(), base);
    line.wideIrregular = true;
    span.bytes = static_cast<std::uint16_t>(span.bytes + appendScalar(line.ascii, ch));
    lastCell_.afterJoiner = info.has(CharInfo::Joiner);
    if (info.has(CharInfo::Regional)) ++lastCell_.regional;
    const int col = lastCell_.col;
    if (span.width == 1 && col + 1 < cols_ && widensToEmoji(base, ch)) {
        // The emoji form of a narrow character takes two cells; the one
        // after it was never written.
        span.width = 2;
        line.uniformEnd = col + 2;
        stepOverWidenedCell(col);
    }
    lastGlyph_ = {base, static_cast<std::int16_t>(span.width), true};
    lastGlyphMarks_.clear();
    const char* const marks = line.ascii.data() + line.ascii.size() - span.bytes;
    for (std::size_t at = baseLength; at < span.bytes;) {
        char32_t mark = 0;
        at += decodeValidScalar(marks + at, mark);
        lastGlyphMarks_.push_back(mark);
    }
    markCells(lastCell_.row, col, col + 2);
}

// As xterm does: the last graphic character printed again, wrapping at the
// margin; nothing when there is none. At most a screenful, so 14 bytes
// cannot ask for a billion cells.
void Screen::repeatLast(const LastGlyph& glyph, int count) {
    if (glyph.width < 1 || glyph.ch == 0) return;
    const std::u32string marks = glyph.marked ? lastGlyphMarks_ : std::u32string{};
    long n = std::min<long>(count, static_cast<long>(rows_) * cols_);
    if (glyph.ch < 0x80 && !glyph.marked && charsets_[shift_] == kAscii) {
        const std::string run(static_cast<std::size_t>(std::min<long>(n, 4096)), static_cast<char>(glyph.ch));
        while (n > 0) {
            const int take = static_cast<int>(std::min<long>(n, static_cast<long>(run.size())));
            writeAsciiRun(run.data(), take);
            n -= take;
        }
        return;
    }
    const CharInfo info = charInfo(glyph.ch);
    for (long i = 0; i < n; ++i) {
        if (glyph.ch < 0x80) {
            const char c = static_cast<char>(glyph.ch);
            writeAsciiRun(&c, 1);
        } else {
            printCluster(glyph.ch, info);
        }
        for (char32_t mark : marks) attachToLastCell(mark, charInfo(mark));
    }
}

// --- Cursor and scrolling ------------------------------------------------------

void Screen::wrapIfPending() {
    if (!pendingWrap_) return;
    pendingWrap_ = false;
    cursor_.col = 0;
    // How a line ends needs none of its cells.
    if (lineFeedAdvances()) active()[static_cast<std::size_t>(cursor_.row)].end = LineEnd::Wrapped;
    lineFeed();
}

void Screen::lineFeed() {
    pendingWrap_ = false;
    if (cursor_.row == scrollBottom_) {
        // The whole screen scrolls, nearly always: straight to the ring.
        if (scrollTop_ == 0 && scrollBottom_ == rows_ - 1) {
            scrollScreenUp(1, true);
            return;
        }
        scrollUp(1, true);
    } else if (cursor_.row < rows_ - 1) {
        markCursor();
        ++cursor_.row;
        markCursor();
    }
}

void Screen::reverseIndex() {
    pendingWrap_ = false;
    if (cursor_.row == scrollTop_) {
        scrollDown(1);
    } else if (cursor_.row > 0) {
        markCursor();
        --cursor_.row;
        markCursor();
    }
}

void Screen::carriageReturn() {
    pendingWrap_ = false;
    cursor_.col = 0;
}

void Screen::moveTo(int row, int col) {
    pendingWrap_ = false;
    markCursor();
    cursor_.row = std::clamp(row, 0, rows_ - 1);
    cursor_.col = std::clamp(col, 0, cols_ - 1);
    markCursor();
}

// Up and down stop at the scroll region's edge when the cursor is inside it.
void Screen::moveCursorRow(int row) {
    const int top = cursor_.row >= scrollTop_ ? scrollTop_ : 0;
    const int bottom = cursor_.row <= scrollBottom_ ? scrollBottom_ : rows_ - 1;
    moveTo(std::clamp(row, top, bottom), cursor_.col);
}

// CUP and friends: in origin mode, relative to the scroll region and kept
// inside it.
void Screen::setCursorPosition(int row, int col) {
    if (originMode_) {
        moveTo(std::clamp(scrollTop_ + row, scrollTop_, scrollBottom_), col);
    } else {
        moveTo(row, col);
    }
}

void Screen::scrollUp(int n, bool toScrollback) { scrollLines(scrollTop_, scrollBottom_ + 1, n, toScrollback); }

void Screen::scrollDown(int n) { scrollLines(scrollTop_, scrollBottom_ + 1, -n, false); }

void Screen::eraseCells(int row, int from, int to, bool selective) {
    Line& line = active()[static_cast<std::size_t>(row)];
    // A whole line is erased without filling its cells first; before an
    // erase of its end, a line of text fills only the cells that stay.
    int erasedTo = to;
    if (selective || from > 0 || to < cols_) {
        if (!selective && from >= line.uniformEnd && line.lazy && !line.lazyWide && line.cols() == cols_ &&
            pen_.bg.isDefault()) {
            // Past the text of a line of text: its cells there were never
            // written and read as what the erase would write. The line
            // stays text, and text drawn after the erase stays quick.
            if (to >= cols_) line.end = LineEnd::Hard;
            markRow(row);
            return;
        }
        if (!selective && to >= cols_ && from < cols_ && line.lazy && !line.lazyWide && line.cols() == cols_) {
            const int uniformEnd = line.uniformEnd;
            const int staleEnd = line.staleEnd;
            line.uniformEnd = std::min(uniformEnd, from);
            line.staleEnd = std::min(staleEnd, from);
            line.materialize();
            line.uniformEnd = uniformEnd;
            // The cells it left for the erase below are still stale.
            line.staleEnd = std::max(line.staleEnd, staleEnd);
            // Its cells from staleEnd on were never written: in the default
            // background they hold what the erase would write.
            if (pen_.bg.isDefault() && staleEnd < cols_) {
                erasedTo = std::max(from, staleEnd);
                line.uniform = false;
                line.end = LineEnd::Hard;
            }
        } else {
            line.materialize();
        }
    }
    if (!selective) {
        blankCells(line, from, erasedTo);
    } else {
        // Runs of unprotected cells; the half of a wide character goes
        // with its other half.
        from = std::max(from, 0);
        to = std::min(to, cols_);
        for (int col = from; col < to;) {
            auto isProtected = [&](int c) { return line.styleAt(c).has(Style::Protected); };
            if (isProtected(col)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < to && !isProtected(end)) ++end;
            blankCells(line, col, end);
            col = end;
        }
    }
    markRow(row);
}

namespace {

// A line as Screen::clearLine() leaves it in the default background,
// nothing written since: a screen cleared twice (a program's first clear
// of the alternate screen) reads its rows instead of writing them again.
bool isClearedLine(const Line& line, int cols) {
    return line.lazy && line.uniformEnd == 0 && line.uniform && !line.lazyWide && line.end == LineEnd::Hard &&
           line.lazyRuns.empty() && line.runStart == 0 && line.styles.empty() && line.lastStyleId == 0 &&
           line.extras.empty() && !line.complex && !line.wideIrregular && line.wideCount == 0 && line.cols() == cols &&
           line.ascii.size() == static_cast<std::size_t>(cols);
}

}  // namespace

void Screen::eraseRows(int top, int bottom, bool selective) {
    if (selective || !pen_.bg.isDefault()) {
        for (int r = top; r < bottom; ++r) eraseCells(r, 0, cols_, selective);
        return;
    }
    // In the default background each row turns into a lazy line of no
    // text at once: a screen cleared costs a few stores a row.
    auto& ring = active();
    for (int r = top; r < bottom; ++r) {
        Line& line = ring[static_cast<std::size_t>(r)];
        if (line.cols() != cols_) {
            blankCells(line, 0, cols_);
        } else if (!isClearedLine(line, cols_)) {
            clearLine(line, cols_);
        }
        markRow(r);
    }
}

void Screen::eraseInDisplay(int mode, bool selective) {
    switch (mode) {
        case 0:
            eraseInLine(0, selective);
            eraseRows(cursor_.row + 1, rows_, selective);
            break;
        case 1:
            eraseRows(0, cursor_.row, selective);
            eraseInLine(1, selective);
            break;
        case 2:
            // Damage first: the rows need not be marked one by one.
            markAll();
            eraseRows(0, rows_, selective);
            break;
        case 3:
            if (!modes_.altScreen && !selective) {
                scrollback_.clear();
                scrollOffset_ = 0;
                markAll();
            }
            break;
        default: break;
    }
}

void Screen::eraseInLine(int mode, bool selective) {
    switch (mode) {
        case 0: eraseCells(cursor_.row, cursor_.col, cols_, selective); break;
        case 1: eraseCells(cursor_.row, 0, cursor_.col + 1, selective); break;
        case 2: eraseCells(cursor_.row, 0, cols_, selective); break;
        default: return;
    }
}

void Screen::insertLines(int n) {
    if (cursor_.row < scrollTop_ || cursor_.row > scrollBottom_) return;
    scrollLines(cursor_.row, scrollBottom_ + 1, -n, false);
    carriageReturn();
}

void Screen::deleteLines(int n) {
    if (cursor_.row < scrollTop_ || cursor_.row > scrollBottom_) return;
    scrollLines(cursor_.row, scrollBottom_ + 1, n, false);
    carriageReturn();
}

void Screen::insertBlanks(int n) {
    pendingWrap_ = false;
    shiftCells(cursor_.row, cursor_.col, cols_, -n);
}

void Screen::deleteChars(int n) {
    pendingWrap_ = false;
    shiftCells(cursor_.row, cursor_.col, cols_, n);
}

void Screen::eraseChars(int n) {
    pendingWrap_ = false;
    blankCells(lineAt(cursor_.row), cursor_.col, cursor_.col + std::min(n, cols_));
    markCells(cursor_.row, cursor_.col, cursor_.col + std::min(n, cols_));
}

void Screen::resetTabStops() {
    tabStops_.assign(static_cast<std::size_t>(cols_), 0);
    for (int c = 8; c < cols_; c += 8) tabStops_[static_cast<std::size_t>(c)] = 1;
}

// At the last column the cursor stays, and so does a pending wrap: the next
// glyph goes to the next line, as in xterm and tmux.
void Screen::tabForward(int n) {
    int col = cursor_.col;
    for (int i = 0; i < n && col < cols_ - 1; ++i) {
        ++col;
        while (col < cols_ - 1 && tabStops_[static_cast<std::size_t>(col)] == 0) ++col;
    }
    cursor_.col = col;
}

void Screen::tabBackward(int n) {
    int col = cursor_.col;
    for (int i = 0; i < n && col > 0; ++i) {
        --col;
        while (col > 0 && tabStops_[static_cast<std::size_t>(col)] == 0) --col;
    }
    cursor_.col = col;
    pendingWrap_ = false;
}

void Screen::saveCursor() {
    SavedCursor& s = saved_[modes_.altScreen ? 1 : 0];
    s.row = cursor_.row;
    s.col = cursor_.col;
    s.pendingWrap = pendingWrap_;
    s.originMode = originMode_;
    s.pen = pen_;
    s.charsets[0] = charsets_[0];
    s.charsets[1] = charsets_[1];
    s.shift = shift_;
}

// A cursor saved on a bigger screen comes back inside this one.
void Screen::restoreCursor() {
    const SavedCursor& s = saved_[modes_.altScreen ? 1 : 0];
    moveTo(s.row, s.col);
    pendingWrap_ = s.pendingWrap && autowrap_ && cursor_.col == s.col && s.col == cols_ - 1;
    originMode_ = s.originMode;
    pen_ = s.pen;
    charsets_[0] = s.charsets[0];
    charsets_[1] = s.charsets[1];
    shift_ = s.shift;
}

void Screen::setAltScreen(bool on, bool clear, bool withCursor) {
    if (modes_.altScreen == on) return;
    if (on) {
        if (withCursor) saveCursor();
        modes_.altScreen = true;
        if (clear) {
            markAll();
            eraseRows(0, rows_, false);
        }
    } else {
        if (clear) {
            markAll();
            eraseRows(0, rows_, false);
        }
        modes_.altScreen = false;
        if (withCursor) restoreCursor();
    }
    scrollOffset_ = 0;
    lastCell_.row = -1;
    forgetCursorLine();
    ++layoutGeneration_;
    markAll();
}

void Screen::clampStateToScreen() {
    // As xterm does, a resize resets the scroll region to the whole screen:
    // a region left beyond a screen that shrank would scroll outside it.
    scrollTop_ = 0;
    scrollBottom_ = rows_ - 1;
    cursor_.row = std::clamp(cursor_.row, 0, rows_ - 1);
    cursor_.col = std::clamp(cursor_.col, 0, cols_ - 1);
    pendingWrap_ = false;
    for (SavedCursor& s : saved_) {
        s.row = std::clamp(s.row, 0, rows_ - 1);
        s.col = std::clamp(s.col, 0, cols_ - 1);
    }
    const std::size_t old = tabStops_.size();
    tabStops_.resize(static_cast<std::size_t>(cols_), 0);
    for (std::size_t c = old; c < tabStops_.size(); ++c) tabStops_[c] = c % 8 == 0 && c > 0 ? 1 : 0;
    mouseRow_ = std::clamp(mouseRow_, 0, rows_ - 1);
    mouseCol_ = std::clamp(mouseCol_, 0, cols_ - 1);
    lastCell_.row = -1;
}

void Screen::fullReset() {
    setAltScreen(false, false, false);
    for (auto* ring : {&primary_, &alternate_}) {
        for (int r = 0; r < rows_; ++r) (*ring)[static_cast<std::size_t>(r)].reset(cols_, Style{});
    }
    pen_ = Style{};
    cursor_ = CursorState{};
    pendingWrap_ = false;
    modes_ = ScreenModes{};
    input_ = InputModes{};
    autowrap_ = true;
    originMode_ = insertMode_ = bracketedPaste_ = focusReports_ = false;
    mouseEncoding_ = MouseEncoding::X10;
    mouseButtons_ = 0;
    scrollTop_ = 0;
    scrollBottom_ = rows_ - 1;
    resetTabStops();
    charsets_[0] = charsets_[1] = kAscii;
    shift_ = 0;
    saved_[0] = saved_[1] = SavedCursor{};
    lastGlyph_ = {};
    lastCell_.row = -1;
    markAll();
}

// --- Controls and sequences ----------------------------------------------------

// A carriage return and a line feed end nearly every line of output: they
// are taken without the frame the other controls need.
void Screen::execute(unsigned char control) {
    lastCell_.row = -1;
    lastGlyph_ = {};
    markCursor();
    if (control == 0x0d) {
        carriageReturn();
        return;
    }
    if (control == 0x0a && !input_.newline) {
        lineFeed();
        return;
    }
    executeControl(control);
}

void Screen::executeControl(unsigned char control) {
    switch (control) {
        case 0x07: events_.emplace_back(std::in_place_type<BellRang>); break;
        case 0x08:
            pendingWrap_ = false;
            if (cursor_.col > 0) --cursor_.col;
            break;
        case 0x09: tabForward(1); break;
        case 0x0a:
        case 0x0b:
        case 0x0c:
            lineFeed();
            if (input_.newline) carriageReturn();
            break;
        case 0x0d: carriageReturn(); break;
        case 0x0e: shift_ = 1; break;
        case 0x0f: shift_ = 0; break;
        default: break;
    }
}

void Screen::newLine() {
    lastCell_.row = -1;
    lastGlyph_ = {};
    cursor_.col = 0;
    lineFeed();
    if (input_.newline) carriageReturn();
    markCursor();
}

void Screen::escDispatch(const VtSequence& seq, unsigned char final) {
    lastCell_.row = -1;
    lastGlyph_ = {};
    const char inter = seq.intermediate();
    if (inter == '(' || inter == ')') {
        charsets_[inter == '(' ? 0 : 1] = final == '0' ? kGraphics : kAscii;
        return;
    }
    if (inter == '#' && final == '8') {
        // DECALN: the screen filled with E, for alignment.
        const Cell e{U'E', 0, 1, 0};
        for (int r = 0; r < rows_; ++r) {
            Line& line = lineAt(r);
            line.extras.clear();
            line.clearStyles();
            fillCells(line.cells.data(), line.cells.data() + cols_, e);
            line.wroteCells(cols_);
            line.uniform = false;
        }
        scrollTop_ = 0;
        scrollBottom_ = rows_ - 1;
        moveTo(0, 0);
        markAll();
        return;
    }
    if (inter != 0) return;
    switch (final) {
        case '7': saveCursor(); break;
        case '8': restoreCursor(); break;
        case 'D': lineFeed(); break;
        case 'E':
            lineFeed();
            carriageReturn();
            break;
        case 'H': tabStops_[static_cast<std::size_t>(cursor_.col)] = 1; break;
        case 'M': reverseIndex(); break;
        case 'c': fullReset(); break;
        case '=': input_.keypadApplication = true; break;
        case '>': input_.keypadApplication = false; break;
        default: break;
    }
    markCursor();
}

void Screen::reply(std::string_view bytes) {
    if (replySink_) replySink_(bytes);
}

void Screen::csiDispatch(const VtSequence& seq, unsigned char final) {
    // The commonest sequence by far, a colour change, goes straight to the
    // pen. It leaves nothing for REP to repeat, but the cluster open.
    if (final == 'm' && seq.marker == 0 && seq.intermediateCount == 0) {
        lastGlyph_ = {};
        if (!applyPlainSgr(seq.params, pen_)) applySgr(seq.params, pen_);
        return;
    }
    controlSequence(seq, final);
}

void Screen::controlSequence(const VtSequence& seq, unsigned char final) {
    const VtParams& ps = seq.params;
    // The commonest after colour changes, a cursor move and an erase in
    // the line, before the tests the rare ones need.
    if ((final == 'H' || final == 'K') && seq.marker == 0 && seq.intermediateCount == 0) {
        lastCell_.row = -1;
        lastGlyph_ = {};
        if (final == 'H') {
            setCursorPosition(ps.count1(0) - 1, ps.count1(1) - 1);
        } else {
            eraseInLine(ps.at(0, 0));
        }
        return;
    }
    const char inter = seq.intermediate();
    if (final != 'm') lastCell_.row = -1;
    // REP repeats a glyph printed just before it; any sequence between,
    // a colour change or REP itself included, leaves nothing to repeat.
    // Read only for REP: its fields were just stored one by one, and a
    // read of the whole would wait for them on every sequence.
    if (final == 'b' && seq.marker == 0 && inter == 0) {
        const LastGlyph glyph = lastGlyph_;
        lastGlyph_ = {};
        repeatLast(glyph, ps.count1(0));
        lastGlyph_ = {};
        return;
    }
    lastGlyph_ = {};
    if (seq.marker == '?') {
        if (inter == '$' && final == 'p') {
            reportMode(seq);
        } else if (inter != 0) {
            return;
        } else if (final == 'h' || final == 'l') {
            setMode(seq, final == 'h');
        } else if (final == 'J') {
            eraseInDisplay(ps.at(0, 0), true);
        } else if (final == 'K') {
            eraseInLine(ps.at(0, 0), true);
        } else if (final == 'n' && ps.at(0, 0) == 6) {
            const int row = cursor_.row - (originMode_ ? scrollTop_ : 0);
            reply("\x1b[?" + num(row + 1) + ";" + num(cursor_.col + 1) + "R");
        }
        return;
    }
    if (seq.marker == '>') {
        if (final == 'c' && inter == 0 && ps.at(0, 0) == 0) reply("\x1b[>0;100;0c");
        return;
    }
    if (seq.marker != 0) return;
    if (inter == ' ' && final == 'q') {
        const int shape = ps.at(0, 0);
        cursor_.shape = shape >= 5 ? CursorShape::Bar : shape >= 3 ? CursorShape::Underline : CursorShape::Block;
        markCursor();
        return;
    }
    if (inter == '$' && final == 'p') {
        reportMode(seq);
        return;
    }
    if (inter == '"' && final == 'q') {
        // DECSCA: 1 protects what is drawn next; 0 and 2 end it.
        const int p = ps.at(0, 0);
        if (p <= 2) pen_.set(Style::Protected, p == 1);
        return;
    }
    if (inter == '!' && final == 'p') {
        // DECSTR: the modes and the pen, not the screen.
        pen_ = Style{};
        autowrap_ = true;
        originMode_ = insertMode_ = false;
        input_ = InputModes{};
        scrollTop_ = 0;
        scrollBottom_ = rows_ - 1;
        charsets_[0] = charsets_[1] = kAscii;
        shift_ = 0;
        cursor_.visible = true;
        saved_[modes_.altScreen ? 1 : 0] = SavedCursor{};
        markCursor();
        return;
    }
    if (inter != 0) return;
    const int n = ps.count1(0);
    switch (final) {
        case '@': insertBlanks(n); break;
        case 'A': moveCursorRow(cursor_.row - n); break;
        case 'B':
        case 'e': moveCursorRow(cursor_.row + std::min(n, rows_)); break;
        case 'C':
        case 'a': moveTo(cursor_.row, cursor_.col + std::min(n, cols_)); break;
        case 'D': moveTo(cursor_.row, cursor_.col - std::min(n, cols_)); break;
        case 'E':
            moveCursorRow(cursor_.row + std::min(n, rows_));
            cursor_.col = 0;
            break;
        case 'F':
            moveCursorRow(cursor_.row - n);
            cursor_.col = 0;
            break;
        case 'G':
        case '`': moveTo(cursor_.row, n - 1); break;
        case 'H':
        case 'f': setCursorPosition(ps.count1(0) - 1, ps.count1(1) - 1); break;
        case 'I': tabForward(std::min(n, cols_)); break;
        case 'J': eraseInDisplay(ps.at(0, 0)); break;
        case 'K': eraseInLine(ps.at(0, 0)); break;
        case 'L': insertLines(std::min(n, rows_)); break;
        case 'M': deleteLines(std::min(n, rows_)); break;
        case 'P': deleteChars(std::min(n, cols_)); break;
        case 'S':
            if (ps.count <= 1) scrollUp(std::min(n, rows_), true);
            break;
        case 'T':
            // With more parameters it is a mouse tracking request.
            if (ps.count <= 1) scrollDown(std::min(n, rows_));
            break;
        case 'X': eraseChars(n); break;
        case 'Z': tabBackward(std::min(n, cols_)); break;
        case 'c':
            if (ps.at(0, 0) == 0) reply("\x1b[?1;2c");
            break;
        case 'd': setCursorPosition(n - 1, cursor_.col); break;
        case 'g':
            if (ps.at(0, 0) == 0) {
                tabStops_[static_cast<std::size_t>(cursor_.col)] = 0;
            } else if (ps.at(0, 0) == 3) {
                std::fill(tabStops_.begin(), tabStops_.end(), 0);
            }
            break;
        case 'h':
        case 'l': setMode(seq, final == 'h'); break;
        case 'm': applySgr(ps, pen_); break;
        case 'n':
            if (ps.at(0, 0) == 5) {
                reply("\x1b[0n");
            } else if (ps.at(0, 0) == 6) {
                const int row = cursor_.row - (originMode_ ? scrollTop_ : 0);
                reply("\x1b[" + num(row + 1) + ";" + num(cursor_.col + 1) + "R");
            }
            break;
        case 'r': {
            const int top = ps.count1(0) - 1;
            const int bottom = ps.at(1, 0) == 0 ? rows_ - 1 : std::min(ps.at(1, 0), rows_) - 1;
            if (top < bottom) {
                scrollTop_ = top;
                scrollBottom_ = bottom;
                setCursorPosition(0, 0);
            }
            break;
        }
        case 's': saveCursor(); break;
        case 'u': restoreCursor(); break;
        default: break;
    }
}

void Screen::setMode(const VtSequence& seq, bool on) {
    const VtParams& ps = seq.params;
    for (int i = 0; i < ps.count; ++i) {
        const int mode = ps.at(i, 0);
        if (seq.marker != '?') {
            if (mode == 4) insertMode_ = on;
            if (mode == 20) input_.newline = on;
            continue;
        }
        switch (mode) {
            case 1: input_.cursorKeysApplication = on; break;
            case 3:
                // DECCOLM: the pane keeps its width, but the screen is
                // cleared and the cursor homed, as the program expects.
                scrollTop_ = 0;
                scrollBottom_ = rows_ - 1;
                eraseInDisplay(2);
                moveTo(0, 0);
                break;
            case 5:
                if (modes_.reverseVideo != on) {
                    modes_.reverseVideo = on;
                    markAll();
                }
                break;
            case 6:
                originMode_ = on;
                setCursorPosition(0, 0);
                break;
            case 7:
                autowrap_ = on;
                if (!on) pendingWrap_ = false;
                break;
            case 25:
                cursor_.visible = on;
                markCursor();
                break;
            case 47: setAltScreen(on, false, false); break;
            case 1047: setAltScreen(on, !on, false); break;
            case 1048:
                if (on) {
                    saveCursor();
                } else {
                    restoreCursor();
                }
                break;
            case 1049: setAltScreen(on, on, true); break;
            case 1000:
            case 1002:
            case 1003:
                modes_.mouse = !on ? MouseMode::None
                               : mode == 1000 ? MouseMode::Click
                               : mode == 1002 ? MouseMode::Drag
                                              : MouseMode::Move;
                if (!on) mouseButtons_ = 0;
                break;
            case 1004: focusReports_ = on; break;
            case 1005: mouseEncoding_ = on ? MouseEncoding::Utf8 : MouseEncoding::X10; break;
            case 1006: mouseEncoding_ = on ? MouseEncoding::Sgr : MouseEncoding::X10; break;
            case 1015: mouseEncoding_ = on ? MouseEncoding::Urxvt : MouseEncoding::X10; break;
            case 2004: bracketedPaste_ = on; break;
            case 2026:
                if (modes_.synchronizedOutput != on) {
                    modes_.synchronizedOutput = on;
                    // The redraw that was held shows at once.
                    if (!on) markAll();
                }
                break;
            default: break;
        }
    }
}

// DECRQM: 1 set, 2 reset, 0 a mode this terminal does not know.
void Screen::reportMode(const VtSequence& seq) {
    const int mode = seq.params.at(0, 0);
    int state = 0;
    auto is = [](bool on) { return on ? 1 : 2; };
    if (seq.marker == '?') {
        switch (mode) {
            case 1: state = is(input_.cursorKeysApplication); break;
            case 5: state = is(modes_.reverseVideo); break;
            case 6: state = is(originMode_); break;
            case 7: state = is(autowrap_); break;
            case 25: state = is(cursor_.visible); break;
            case 47:
            case 1047:
            case 1049: state = is(modes_.altScreen); break;
            case 1000: state = is(modes_.mouse == MouseMode::Click); break;
            case 1002: state = is(modes_.mouse == MouseMode::Drag); break;
            case 1003: state = is(modes_.mouse == MouseMode::Move); break;
            case 1004: state = is(focusReports_); break;
            case 1005: state = is(mouseEncoding_ == MouseEncoding::Utf8); break;
            case 1006: state = is(mouseEncoding_ == MouseEncoding::Sgr); break;
            case 1015: state = is(mouseEncoding_ == MouseEncoding::Urxvt); break;
            case 2004: state = is(bracketedPaste_); break;
            case 2026: state = is(modes_.synchronizedOutput); break;
            default: break;
        }
        reply("\x1b[?" + num(mode) + ";" + num(state) + "$y");
        return;
    }
    if (mode == 4) state = is(insertMode_);
    if (mode == 20) state = is(input_.newline);
    reply("\x1b[" + num(mode) + ";" + num(state) + "$y");
}

std::string Screen::penAsSgr() const {
    const Style& s = pen_;
    std::string out = "0";
    auto add = [&](const std::string& part) { out += ";" + part; };
    if (s.has(Style::Bold)) add("1");
    if (s.has(Style::Dim)) add("2");
    if (s.has(Style::Italic)) add("3");
    if (s.underline() == Style::SingleUnderline) add("4");
    if (s.underline() > Style::SingleUnderline) add("4:" + num(s.underline()));
    if (s.has(Style::Blink)) add("5");
    if (s.has(Style::Reverse)) add("7");
    if (s.has(Style::Hidden)) add("8");
    if (s.has(Style::Strike)) add("9");
    if (s.has(Style::Overline)) add("53");
    auto color = [&](const Color& c, int base) {
        if (c.kind == Color::Kind::Indexed) add(num(base) + ":5:" + num(c.r));
        if (c.kind == Color::Kind::Rgb) add(num(base) + ":2::" + num(c.r) + ":" + num(c.g) + ":" + num(c.b));
    };
    color(s.fg, 38);
    color(s.bg, 48);
    color(s.underlineColor, 58);
    return out;
}

void Screen::oscDispatch(std::string_view payload) {
    lastGlyph_ = {};
    const std::size_t semi = payload.find(';');
    if (semi == std::string_view::npos) return;
    const std::string_view command = payload.substr(0, semi);
    const std::string_view rest = payload.substr(semi + 1);
    if (command == "0" || command == "2") {
        events_.emplace_back(std::in_place_type<TitleChanged>, std::string(rest));
    } else if (command == "7") {
        events_.emplace_back(std::in_place_type<DirectoryChanged>, std::string(rest));
    } else if (command == "8") {
        // OSC 8 ; params ; URI: the link the next cells carry; an empty URI
        // ends it.
        const std::size_t uriAt = rest.find(';');
        if (uriAt == std::string_view::npos) return;
        const std::string_view uri = rest.substr(uriAt + 1);
        pen_.link = uri.empty() ? 0 : internLink(uri);
    }
    // OSC 1 names the icon, which this terminal has not; colour queries
    // and the clipboard (OSC 4, 10, 11, 52) are not answered.
}

std::uint16_t Screen::internLink(std::string_view uri) {
    if (uri.size() > kMaxLinkLength) return 0;
    // The same link printed again (a long file list) takes no new entry.
    const std::size_t recent = links_.size() > 64 ? links_.size() - 64 : 0;
    for (std::size_t i = links_.size(); i > recent; --i) {
        if (links_[i - 1] == uri) return static_cast<std::uint16_t>(i);
    }
    if (links_.size() >= UINT16_MAX || linkBytes_ + uri.size() > kMaxLinkBytes) return 0;
    links_.emplace_back(uri);
    linkBytes_ += uri.size();
    return static_cast<std::uint16_t>(links_.size());
}

std::string_view Screen::linkTarget(std::uint16_t link) const {
    if (link == 0 || link > links_.size()) return {};
    return links_[link - 1u];
}

void Screen::dcsDispatch(const VtSequence& seq, unsigned char final, std::string_view payload) {
    lastGlyph_ = {};
    // DECRQSS: DCS $ q setting ST, answered with the setting or as invalid.
    if (final != 'q' || seq.intermediate() != '$' || seq.marker != 0) return;
    std::string value;
    if (payload == "m") {
        value = penAsSgr() + "m";
    } else if (payload == "r") {
        value = num(scrollTop_ + 1) + ";" + num(scrollBottom_ + 1) + "r";
    } else if (payload == " q") {
        const int shape = cursor_.shape == CursorShape::Bar ? 6 : cursor_.shape == CursorShape::Underline ? 4 : 2;
        value = num(shape) + " q";
    }
    if (value.empty()) {
        reply("\x1bP0$r\x1b\\");
    } else {
        reply("\x1bP1$r" + value + "\x1b\\");
    }
}

template class BasicVtParser<Screen>;

}  // namespace orvane::terminal
