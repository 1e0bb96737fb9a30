#include "app/platform/terminal/screen.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

// A blank in the style of the cell it replaces.
Cell blankLike(const Cell& cell) { return Cell{0, cell.styleId, 1, 0}; }

// A wide character cut in two at `boundary` (between columns boundary - 1
// and boundary) loses both halves.
void repairWideAt(Line& line, int boundary) {
    const int cols = line.cols();
    if (boundary <= 0 || boundary > cols) {
        if (boundary == 0 && cols > 0 && line.cells[0].width == 0) line.cells[0] = blankLike(line.cells[0]);
        return;
    }
    Cell& left = line.cells[static_cast<std::size_t>(boundary - 1)];
    bool rightIsHalf = boundary < cols && line.cells[static_cast<std::size_t>(boundary)].width == 0;
    if (left.width == 2 && !rightIsHalf) left = blankLike(left);
    if (rightIsHalf && left.width != 2) {
        Cell& right = line.cells[static_cast<std::size_t>(boundary)];
        right = blankLike(right);
    }
}

// A wide character across `boundary` is cleared before cells on one side
// move: its halves would part.
void clearWideAcross(Line& line, int boundary) {
    if (boundary <= 0 || boundary >= line.cols()) return;
    Cell& left = line.cells[static_cast<std::size_t>(boundary - 1)];
    Cell& right = line.cells[static_cast<std::size_t>(boundary)];
    if (left.width == 2 && right.width == 0) {
        left = blankLike(left);
        right = blankLike(right);
    }
}

void resizeCells(Line& line, int cols) {
    const int old = line.cols();
    if (cols < old) {
        line.cells.resize(static_cast<std::size_t>(cols));
        repairWideAt(line, cols);
    } else if (cols > old) {
        line.cells.resize(static_cast<std::size_t>(cols), Cell{});
    }
}

bool lineIsBlank(const Line& line) {
    return std::all_of(line.cells.begin(), line.cells.end(),
                       [&](const Cell& c) { return c.isBlank() && line.styleOf(c).blankIsInvisible(); });
}

}  // namespace

Screen::Screen(int rows, int cols, std::size_t scrollbackLines)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      primary_(static_cast<std::size_t>(rows_)),
      alternate_(static_cast<std::size_t>(rows_)),
      scrollback_(scrollbackLines) {
    for (auto* ring : {&primary_, &alternate_}) {
        for (int r = 0; r < rows_; ++r) (*ring)[static_cast<std::size_t>(r)].reset(cols_, Style{});
    }
    resetDamage(true);
    scrollBottom_ = rows_ - 1;
    resetTabStops();
}

Screen::~Screen() = default;

void Screen::feed(std::string_view bytes) { parser_.feed(bytes); }

void Screen::resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    // The primary screen's rows keep their numbers when only its height
    // changes; the alternate screen's move with the lines pushed or pulled.
    if (cols != cols_ || modes_.altScreen) ++layoutGeneration_;
    if (cols != cols_) {
        reflow(rows, cols);
        return;
    }
    int cursorDelta = 0;
    resizeLines(rows, cols, cursorDelta);
    clampStateToScreen();
}

std::vector<ScreenEvent> Screen::takeEvents() {
    std::vector<ScreenEvent> out;
    out.swap(events_);
    return out;
}

// --- Input -----------------------------------------------------------------

std::string Screen::keyInput(Key key, Modifiers mods) { return encodeKey(key, mods, input_); }

std::string Screen::pasteInput(std::string_view text) {
    // Control characters are dropped so that pasted text can neither end a
    // bracketed paste early nor act as keystrokes; line ends become CR, as
    // the Return key sends.
    std::string clean;
    clean.reserve(text.size() + 12);
    if (bracketedPaste_) clean += "\x1b[200~";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            clean.push_back('\r');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            clean.push_back('\r');
        } else if (c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) {
            clean.push_back(c);
        }
    }
    if (bracketedPaste_) clean += "\x1b[201~";
    return clean;
}

std::string Screen::mouseReport(int code, bool pressed, Modifiers mods, int row, int col) const {
    return encodeMouse(code, pressed, mods, row, col, mouseEncoding_);
}

// Motion is reported with the first button held (drag) or, when the program
// wants every move, with none.
std::string Screen::mouseMoveInput(ViewportRow viewportRow, Column column, Modifiers mods) {
    if (modes_.mouse == MouseMode::None) return {};
    const int row = std::clamp(viewportRow.value, 0, rows_ - 1);
    const int col = std::clamp(column.value, 0, cols_ - 1);
    mouseRow_ = row;
    mouseCol_ = col;
    const bool held = mouseButtons_ != 0;
    if (!((modes_.mouse == MouseMode::Drag && held) || modes_.mouse == MouseMode::Move)) return {};
    const int button = (mouseButtons_ & 1) != 0 ? 0 : (mouseButtons_ & 2) != 0 ? 1 : (mouseButtons_ & 4) != 0 ? 2 : 3;
    return mouseReport(button + 0x20, true, mods, row, col);
}

std::string Screen::mouseButtonInput(int button, bool pressed, Modifiers mods) {
    if (modes_.mouse == MouseMode::None) return {};
    if (button >= 1 && button <= 3) {
        const unsigned bit = 1u << (button - 1);
        const unsigned old = mouseButtons_;
        mouseButtons_ = pressed ? (mouseButtons_ | bit) : (mouseButtons_ & ~bit);
        if (old == mouseButtons_) return {};
        return mouseReport(button - 1, pressed, mods, mouseRow_, mouseCol_);
    }
    if (button == 4 || button == 5) return mouseReport(button - 4 + 0x40, pressed, mods, mouseRow_, mouseCol_);
    return {};
}

std::string Screen::focusInput(bool focused) {
    if (!focusReports_) return {};
    return focused ? "\x1b[I" : "\x1b[O";
}

// --- Content ---------------------------------------------------------------

std::string Screen::rowText(ScreenRow row) const {
    if (row.value < 0 || row.value >= rows_) return {};
    return lineText(screenLine(row));
}

StableRow Screen::oldestRow() const {
    if (modes_.altScreen) return firstScreenRow();
    return {pushed_ - static_cast<std::int64_t>(scrollback_.size())};
}

const CompactLine* Screen::scrollbackLine(StableRow row) const {
    std::int64_t index = row.value - (pushed_ - static_cast<std::int64_t>(scrollback_.size()));
    if (index < 0 || index >= static_cast<std::int64_t>(scrollback_.size())) return nullptr;
    return &scrollback_[static_cast<std::size_t>(index)];
}

const Line* Screen::line(StableRow row, Line& scratch) const {
    if (row >= firstScreenRow() && row <= lastRow()) return &screenLine(ScreenRow{static_cast<int>(row.value - pushed_)});
    if (modes_.altScreen) return nullptr;
    const CompactLine* compact = scrollbackLine(row);
    if (compact == nullptr) return nullptr;
    expandLine(*compact, cols_, scratch);
    return &scratch;
}

LineEnd Screen::lineEnd(StableRow row) const {
    if (row >= firstScreenRow() && row <= lastRow()) return screenLine(ScreenRow{static_cast<int>(row.value - pushed_)}).end;
    if (modes_.altScreen) return LineEnd::Hard;
    const CompactLine* compact = scrollbackLine(row);
    return compact != nullptr ? compact->end : LineEnd::Hard;
}

StableRow Screen::logicalLineStart(StableRow row) const {
    const StableRow oldest = oldestRow();
    while (row > oldest && isWrapped(lineEnd(StableRow{row.value - 1}))) --row.value;
    return row;
}

std::string Screen::text(StableRow row) const {
    if (row >= firstScreenRow() && row <= lastRow()) return rowText(static_cast<int>(row.value - pushed_));
    if (modes_.altScreen) return {};
    const CompactLine* compact = scrollbackLine(row);
    return compact != nullptr ? lineText(*compact) : std::string{};
}

// A row that wrapped continues on the next without a line feed, and keeps
// its blanks: they are part of the logical line.
std::string Screen::text(StableRow fromRow, Column fromCol, StableRow toRow, Column toCol) const {
    std::string out;
    Line scratch;
    fromRow = std::max(fromRow, oldestRow());
    toRow = std::min(toRow, lastRow());
    bool joined = false;
    for (StableRow row = fromRow; row <= toRow; ++row.value) {
        const Line* l = line(row, scratch);
        if (l == nullptr) continue;
        int from = row == fromRow ? fromCol.value : 0;
        int to = row == toRow ? toCol.value : l->cols();
        const bool wraps = row != toRow && isWrapped(l->end);
        if (row != fromRow && !joined) out.push_back('\n');
        if (wraps) {
            const int end = l->cols() - (l->end == LineEnd::WrappedPadded ? 1 : 0);
            out += lineText(*l, from, std::min(to, end), false);
        } else {
            out += lineText(*l, from, to);
        }
        joined = wraps;
    }
    return out;
}

// --- Viewport --------------------------------------------------------------

int Screen::maxScrollOffset() const {
    return modes_.altScreen ? 0 : static_cast<int>(std::min<std::size_t>(scrollback_.size(), INT32_MAX));
}

void Screen::setScrollOffset(int offset) {
    offset = std::clamp(offset, 0, maxScrollOffset());
    if (offset == scrollOffset_) return;
    scrollOffset_ = offset;
    markAll();
}

void Screen::revealRow(StableRow row) {
    StableRow top = viewportTop();
    if (row >= top && row.value < top.value + rows_) return;
    std::int64_t newTop = row.value - rows_ / 2;
    setScrollOffset(static_cast<int>(std::clamp<std::int64_t>(pushed_ - newTop, 0, maxScrollOffset())));
}

void Screen::takeDamage(ScreenDamage& out) {
    std::swap(out, damage_);
    resetDamage(false);
}

void Screen::resetDamage(bool all) {
    damage_.rows.assign(static_cast<std::size_t>(rows_), all);
    damage_.cols.assign(static_cast<std::size_t>(rows_), all ? std::pair{0, cols_} : std::pair{cols_, 0});
    damage_.any = damage_.all = all;
    lastMarkedRow_ = -1;
}

// --- Model operations --------------------------------------------------------

Style Screen::erasePen() const {
    Style s;
    s.bg = pen_.bg;
    return s;
}

// Every change of size resets the damage itself, so damage of the whole
// screen is always of its current size: a scroll needs one flag.
void Screen::markAll() {
    if (!damage_.all) resetDamage(true);
}

void Screen::clearWideAt(Line& line, int col) {
    line.uniform = false;
    Cell& c = line.cells[static_cast<std::size_t>(col)];
    if (c.width == 0 && col > 0) {
        Cell& left = line.cells[static_cast<std::size_t>(col - 1)];
        if (left.width == 2) left = blankLike(left);
    } else if (c.width == 2 && col + 1 < line.cols()) {
        Cell& right = line.cells[static_cast<std::size_t>(col + 1)];
        right = blankLike(right);
    }
    c.width = 1;
}

void Screen::blankCells(Line& line, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, line.cols());
    if (from >= to) return;
    if (from == 0 && to == line.cols() && line.cols() == cols_ && pen_.bg.isDefault()) {
        // A whole line erased: a lazy line of no text, nothing written.
        clearLine(line, cols_);
        return;
    }
    line.materialize();
    line.uniform = false;
    // An erased last cell ends the logical line there.
    if (to == line.cols()) line.end = LineEnd::Hard;
    if (line.cells[static_cast<std::size_t>(from)].width == 0) clearWideAt(line, from);
    if (to < line.cols() && line.cells[static_cast<std::size_t>(to)].width == 0) clearWideAt(line, to);
    if (from == 0 && to == line.cols()) {
        line.extras.clear();
        line.clearStyles();
    }
    // The default background without an erase pen built: read back whole
    // right after its fields were stored, it would stall the erase.
    const std::uint16_t style = pen_.bg.isDefault() ? 0 : line.styleId(erasePen());
    const Cell blank{0, style, 1, 0};
    Cell* const cells = line.cells.data();
    if (style != 0) {
        fillCells(cells + from, cells + to, blank);
        line.wroteCells(to);
        return;
    }
    // A blank in the default style is a never-written cell: those from
    // staleEnd on are blank already.
    assert(line.pristineFrom(line.staleEnd));
    fillCells(cells + from, cells + std::min(to, std::max(from, line.staleEnd)), blank);
    if (to >= line.staleEnd) line.staleEnd = std::min(line.staleEnd, from);
}

namespace {

// Bring [data, data + bytes), up to a few kilobytes, towards the cache.
constexpr std::size_t kCacheLine = 64;
void prefetchForWrite(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes, 16 * kCacheLine); at += kCacheLine) __builtin_prefetch(p + at, 1);
}
void prefetchForRead(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes, 64 * kCacheLine); at += kCacheLine) __builtin_prefetch(p + at, 0);
}

}  // namespace

int Screen::pushToScrollback(const Line& line) {
    ++pushed_;
    if (scrollback_.capacity() == 0) return line.cols();
    CompactLine& slot = scrollback_.pushBack();
    // Inline: nearly every line that scrolls away.
    if (int pristineFrom = 0; compactPlainText(line, slot, pristineFrom)) return pristineFrom;
    const int pristineFrom = compactLine(line, slot);
    // A full scroll-back reuses the storage of lines pushed thousands of
    // lines ago, long gone from the cache: fetch the next slot's buffers
    // and the slot after it while the next line is being drawn. Not after
    // a line of plain ASCII, which is likely followed by another: its one
    // short copy costs less than the prefetches (a tenth of a pass of
    // such lines), while wide text, its text and cell table larger, gains.
    const bool plainText = line.lazy && !line.lazyWide;
    if (const CompactLine* next = plainText ? nullptr : scrollback_.reusedBy(1)) {
        prefetchForWrite(next->text.data(), next->text.size());
        prefetchForWrite(next->runs.data(), next->runs.size() * sizeof(CompactLine::Run));
        prefetchForWrite(next->cells.data(), next->cells.size() * sizeof(CompactLine::CellSpan));
    }
    if (const CompactLine* after = plainText ? nullptr : scrollback_.reusedBy(3)) prefetchForWrite(after, sizeof(CompactLine));
    return pristineFrom;
}

void Screen::clearLine(Line& line, int pristineFrom) {
    // The pen's background alone decides: an erase pen built and compared
    // here would stall on its own stores, on every line feed.
    if (pen_.bg.isDefault() && line.cols() == cols_) {
        // Cells a lazy line never touched keep what they held.
        if (!line.lazy) {
            assert(line.pristineFrom(line.staleEnd));
            line.staleEnd = std::clamp(std::min(pristineFrom, line.staleEnd), 0, cols_);
        }
        // Every cell is a never-written one now: a lazy line of no text,
        // with nothing to clear.
        line.extras.clear();
        line.clearStyles();
        line.complex = false;
        line.end = LineEnd::Hard;
        line.uniform = true;
        line.uniformEnd = 0;
        line.lazyRuns.clear();
        line.runStart = 0;
        line.lazy = true;
        line.lazyWide = false;
        line.wideIrregular = false;
        line.wideCount = 0;
        if (line.ascii.size() != static_cast<std::size_t>(cols_)) line.ascii.resize(static_cast<std::size_t>(cols_));
    } else {
        line.reset(cols_, erasePen());
    }
}

void Screen::scrollScreenUp(int down, bool toScrollback) {
    // The ring turns, the top line leaves.
    auto& ring = active();
    const bool keep = toScrollback && !modes_.altScreen;
    if (!keep) {
        // Nothing to keep (the alternate screen, where a pager scrolls on
        // every line): the ring turns at once and the lines that came round
        // are cleared. The top line is found before the ring turns, not
        // through the zero just stored.
        if (down == 1) {
            Line& leaving = ring[0];
            ring.rotate(1);
            clearLine(leaving, cols_);
        } else {
            const int n = std::min(down, rows_);
            ring.rotate(static_cast<std::size_t>(n));
            for (int r = rows_ - n; r < rows_; ++r) clearLine(ring[static_cast<std::size_t>(r)], cols_);
        }
        forgetCursorLine();
        markAll();
        return;
    }
    for (int i = 0; i < std::min(down, rows_); ++i) {
        // Found before the ring turns, as above.
        Line& leaving = ring[0];
        const int pristineFrom = pushToScrollback(leaving);
        ring.rotate(1);
        clearLine(leaving, pristineFrom);
    }
    forgetCursorLine();
    // The new top line is the next to be compacted; it was written a
    // screenful ago and has left the nearest cache since.
    if (scrollback_.capacity() > 0) {
        const Line& next = ring[0];
        if (!next.lazy) {
            prefetchForRead(next.cells.data(), next.cells.size() * sizeof(Cell));
        } else {
            prefetchForRead(next.ascii.data(), next.ascii.size());
        }
    }
    // A reader scrolled back keeps looking at the same text.
    if (scrollOffset_ > 0) scrollOffset_ = std::min(scrollOffset_ + down, maxScrollOffset());
    markAll();
}

void Screen::scrollLines(int top, int bottom, int down, bool toScrollback) {
    // The whole screen up, on nearly every line feed: apart, without this
    // function's frame.
    if (down > 0 && top <= 0 && bottom >= rows_) {
        scrollScreenUp(down, toScrollback);
        return;
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_);
    const int height = bottom - top;
    if (down == 0 || height <= 0) return;
    auto& ring = active();
    // Lines that come in are blank: without a cell cleared, until
    // someone writes into them anywhere but from the left.
    auto blank = [&](int r) { clearLine(ring[static_cast<std::size_t>(r)], cols_); };
    if (std::abs(down) >= height) {
        for (int r = top; r < bottom; ++r) blank(r);
    } else if (down > 0) {
        ring.rotateRange(static_cast<std::size_t>(top), static_cast<std::size_t>(height), static_cast<std::size_t>(down));
        forgetCursorLine();
        for (int r = bottom - down; r < bottom; ++r) blank(r);
    } else {
        const int up = -down;
        ring.rotateRange(static_cast<std::size_t>(top), static_cast<std::size_t>(height), static_cast<std::size_t>(height - up));
        forgetCursorLine();
        for (int r = top; r < top + up; ++r) blank(r);
    }
    if (top == 0 && bottom == rows_) {
        markAll();
    } else {
        for (int r = top; r < bottom; ++r) markRow(r);
    }
}

void Screen::shiftCells(int row, int left, int right, int leftward) {
    left = std::max(left, 0);
    right = std::min(right, cols_);
    const int width = right - left;
    if (row < 0 || row >= rows_ || width <= 0 || leftward == 0) return;
    Line& line = lineAt(row);
    line.uniform = false;
    if (std::abs(leftward) >= width) {
        blankCells(line, left, right);
        markRow(row);
        return;
    }
    // Cells move within their line, so their combining marks stay valid.
    clearWideAcross(line, left);
    clearWideAcross(line, right);
    auto first = line.cells.begin() + left;
    auto last = line.cells.begin() + right;
    const Cell blank{0, line.styleId(erasePen()), 1, 0};
    // Cells move right, or blanks that show come in.
    if (leftward < 0 || blank.styleId != 0) line.wroteCells(right);
    if (leftward > 0) {
        std::move(first + leftward, last, first);
        std::fill(last - leftward, last, blank);
    } else {
        std::move_backward(first, last + leftward, last);
        std::fill(first, first - leftward, blank);
        if (right == cols_ && line.end == LineEnd::WrappedPadded) line.end = LineEnd::Wrapped;
    }
    repairWideAt(line, left);
    repairWideAt(line, right);
    markRow(row);
}

// The primary screen keeps the lines around the cursor: blank lines below
// it go first, then the lines above it move into scroll-back, then lines
// below it go; growing brings scroll-back lines down again. The alternate
// screen's program redraws on the size change, so it only keeps its top
// lines. Returns how far the kept lines moved down.
int Screen::resizeRing(ScreenLines& ring, int rows, int cols, int cursorRow, bool withScrollback) {
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(std::max(rows, rows_)));
    for (int r = 0; r < rows_; ++r) {
        lines.push_back(std::move(ring[static_cast<std::size_t>(r)]));
        lines.back().materialize();
    }
    int delta = 0;
    if (rows < rows_) {
        int excess = rows_ - rows;
        while (excess > 0 && static_cast<int>(lines.size()) - 1 > cursorRow && lineIsBlank(lines.back())) {
            lines.pop_back();
            --excess;
        }
        // Only lines above the cursor leave at the top, so the cursor
        // stays on the line it was on.
        const int above = withScrollback ? std::min(excess, cursorRow) : 0;
        for (int i = 0; i < above; ++i) pushToScrollback(lines[static_cast<std::size_t>(i)]);
        lines.erase(lines.begin(), lines.begin() + above);
        delta = -above;
    } else if (rows > rows_ && withScrollback) {
        int pull = std::min<int>(rows - rows_, static_cast<int>(scrollback_.size()));
        std::vector<Line> pulled(static_cast<std::size_t>(pull));
        for (int i = pull - 1; i >= 0; --i) {
            expandLine(scrollback_.back(), cols, pulled[static_cast<std::size_t>(i)]);
            scrollback_.popBack();
            --pushed_;
        }
        lines.insert(lines.begin(), std::make_move_iterator(pulled.begin()), std::make_move_iterator(pulled.end()));
        delta = pull;
    }
    lines.resize(static_cast<std::size_t>(rows));
    ScreenLines fresh(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Line& l = lines[static_cast<std::size_t>(r)];
        if (l.cells.empty()) {
            l.reset(cols, Style{});
        } else {
            if (cols < l.cols()) l.end = LineEnd::Hard;
            resizeCells(l, cols);
            l.uniform = false;
        }
        fresh[static_cast<std::size_t>(r)] = std::move(l);
    }
    ring = std::move(fresh);
    forgetCursorLine();
    return delta;
}

int Screen::lastUsedPrimaryRow(int cursorRow) const {
    int last = cursorRow;
    for (int r = rows_ - 1; r > last; --r) {
        if (!lineIsBlank(filled(primary_[static_cast<std::size_t>(r)]))) return r;
    }
    return last;
}

void Screen::resizeLines(int rows, int cols, int& cursorRowDelta) {
    const bool alt = modes_.altScreen;
    // Behind the alternate screen, the primary one keeps its last written
    // line in place of the cursor.
    const int primaryKeep = alt ? lastUsedPrimaryRow(0) : cursor_.row;
    // Rows keep their numbers when only the height changes: a reader
    // scrolled back keeps the same row at the top.
    const std::int64_t viewTop = viewportTop().value;
    const bool scrolledBack = scrollOffset_ > 0;
    int primaryDelta = resizeRing(primary_, rows, cols, primaryKeep, true);
    int altDelta = resizeRing(alternate_, rows, cols, alt ? cursor_.row : 0, false);
    cursorRowDelta = alt ? altDelta : primaryDelta;
    saved_[0].row += primaryDelta;
    saved_[1].row += altDelta;
    rows_ = rows;
    cols_ = cols;
    const std::int64_t offset = scrolledBack ? pushed_ - viewTop : 0;
    scrollOffset_ = static_cast<int>(std::clamp<std::int64_t>(offset, 0, maxScrollOffset()));
    cursor_.row = std::clamp(cursor_.row + cursorRowDelta, 0, rows_ - 1);
    cursor_.col = std::clamp(cursor_.col, 0, cols_ - 1);
    resetDamage(true);
}

}  // namespace orvane::terminal
