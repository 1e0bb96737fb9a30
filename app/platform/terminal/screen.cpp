#include "app/platform/terminal/screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

Color colorFrom(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
    if (VTERM_COLOR_IS_INDEXED(&c)) return Color::indexed(c.indexed.idx);
    return Color::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

Cell blankCell(const Style& style) { return Cell{0, style, 1, 0}; }

// A wide character cut in two at `boundary` (between columns boundary - 1
// and boundary) loses both halves.
void repairWideAt(Line& line, int boundary) {
    const int cols = line.cols();
    if (boundary <= 0 || boundary > cols) {
        if (boundary == 0 && cols > 0 && line.cells[0].width == 0) line.cells[0] = blankCell(line.cells[0].style);
        return;
    }
    Cell& left = line.cells[static_cast<std::size_t>(boundary - 1)];
    bool rightIsHalf = boundary < cols && line.cells[static_cast<std::size_t>(boundary)].width == 0;
    if (left.width == 2 && !rightIsHalf) left = blankCell(left.style);
    if (rightIsHalf && left.width != 2) {
        Cell& right = line.cells[static_cast<std::size_t>(boundary)];
        right = blankCell(right.style);
    }
}

// A wide character across `boundary` is cleared before cells on one side
// move: its halves would part.
void clearWideAcross(Line& line, int boundary) {
    if (boundary <= 0 || boundary >= line.cols()) return;
    Cell& left = line.cells[static_cast<std::size_t>(boundary - 1)];
    Cell& right = line.cells[static_cast<std::size_t>(boundary)];
    if (left.width == 2 && right.width == 0) {
        left = blankCell(left.style);
        right = blankCell(right.style);
    }
}

void copyCell(Line& dest, int destCol, const Line& src, int srcCol) {
    Cell c = src.cells[static_cast<std::size_t>(srcCol)];
    if (c.extra != 0) {
        if (c.extra <= src.extras.size() && dest.extras.size() < UINT16_MAX) {
            dest.extras.push_back(src.extras[c.extra - 1u]);
            c.extra = static_cast<std::uint16_t>(dest.extras.size());
        } else {
            c.extra = 0;
        }
    }
    dest.cells[static_cast<std::size_t>(destCol)] = c;
}

void resizeCells(Line& line, int cols) {
    const int old = line.cols();
    if (cols < old) {
        line.cells.resize(static_cast<std::size_t>(cols));
        repairWideAt(line, cols);
    } else if (cols > old) {
        line.cells.resize(static_cast<std::size_t>(cols), blankCell(Style{}));
    }
}

bool lineIsBlank(const Line& line) {
    return std::all_of(line.cells.begin(), line.cells.end(),
                       [](const Cell& c) { return c.isBlank() && c.style.blankIsInvisible(); });
}

}  // namespace

// Captureless callbacks that hand libvterm's `user` pointer back to the screen.
struct Screen::Callbacks {
    static Screen& self(void* user) { return *static_cast<Screen*>(user); }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        Screen& s = self(user);
        Cell* cells = s.rowCells(pos.row);
        if (cells == nullptr || static_cast<unsigned>(pos.col) >= static_cast<unsigned>(s.cols_)) return 1;
        Cell& cell = cells[pos.col];
        const char32_t ch = info->chars[0];
        // Nearly every glyph is a narrow one without marks over a narrow cell.
        if (info->width == 1 && cell.width == 1 && (ch == 0 || info->chars[1] == 0)) {
            Cell drawn = s.penCell_;
            drawn.ch = ch;
            cell = drawn;
            s.lastGlyph_ = {ch, 1, false};
            s.markRow(pos.row);
            return 1;
        }
        s.putGlyph(info->chars, info->width, pos.row, pos.col);
        return 1;
    }

    static int movecursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
        Screen& s = self(user);
        s.markRow(oldpos.row);
        s.cursor_.row = std::clamp(pos.row, 0, s.rows_ - 1);
        s.cursor_.col = std::clamp(pos.col, 0, s.cols_ - 1);
        s.cursor_.visible = visible != 0;
        s.markRow(s.cursor_.row);
        return 1;
    }

    // Takes every scroll whole, so libvterm never asks for moverect.
    static int scrollrect(VTermRect rect, int downward, int rightward, void* user) {
        Screen& s = self(user);
        s.forgetRowCells();
        if (rightward == 0 && rect.start_col == 0 && rect.end_col == s.cols_) {
            s.scrollLines(rect.start_row, rect.end_row, downward);
        } else {
            s.moveCells(rect.start_row, rect.end_row, rect.start_col, rect.end_col, downward, rightward);
        }
        return 1;
    }

    static int erase(VTermRect rect, int /*selective*/, void* user) {
        Screen& s = self(user);
        s.forgetRowCells();
        for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, s.rows_); ++row) {
            s.blankCells(s.active()[static_cast<std::size_t>(row)], rect.start_col, rect.end_col);
            s.markRow(row);
        }
        return 1;
    }

    static int initpen(void* user) {
        self(user).penCell_.style = Style{};
        return 1;
    }

    static int setpenattr(VTermAttr attr, VTermValue* val, void* user) {
        Style& pen = self(user).penCell_.style;
        switch (attr) {
            case VTERM_ATTR_BOLD: pen.set(Style::Bold, val->boolean != 0); break;
            case VTERM_ATTR_UNDERLINE: pen.setUnderline(val->number); break;
            case VTERM_ATTR_ITALIC: pen.set(Style::Italic, val->boolean != 0); break;
            case VTERM_ATTR_BLINK: pen.set(Style::Blink, val->boolean != 0); break;
            case VTERM_ATTR_REVERSE: pen.set(Style::Reverse, val->boolean != 0); break;
            case VTERM_ATTR_STRIKE: pen.set(Style::Strike, val->boolean != 0); break;
            case VTERM_ATTR_FOREGROUND: pen.fg = colorFrom(val->color); break;
            case VTERM_ATTR_BACKGROUND: pen.bg = colorFrom(val->color); break;
            default: break;
        }
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        Screen& s = self(user);
        s.forgetRowCells();
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                s.cursor_.visible = val->boolean != 0;
                s.markRow(s.cursor_.row);
                break;
            case VTERM_PROP_ALTSCREEN:
                if (s.modes_.altScreen != (val->boolean != 0)) {
                    s.modes_.altScreen = val->boolean != 0;
                    s.scrollOffset_ = 0;
                    s.markAll();
                }
                break;
            case VTERM_PROP_TITLE: s.events_.push_back(TitleChanged{val->string != nullptr ? val->string : ""}); break;
            case VTERM_PROP_REVERSE:
                s.modes_.reverseVideo = val->boolean != 0;
                s.markAll();
                break;
            case VTERM_PROP_CURSORSHAPE:
                s.cursor_.shape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                                  : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                                   : CursorShape::Block;
                s.markRow(s.cursor_.row);
                break;
            case VTERM_PROP_MOUSE:
                s.modes_.mouse = val->number == VTERM_PROP_MOUSE_CLICK ? MouseMode::Click
                                 : val->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::Drag
                                 : val->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::Move
                                                                        : MouseMode::None;
                break;
            default: break;
        }
        return 1;
    }

    static int bell(void* user) {
        self(user).events_.push_back(BellRang{});
        return 1;
    }

    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        Screen& s = self(user);
        int cursorDelta = 0;
        s.resizeLines(rows, cols, cursorDelta);
        s.forgetRowCells();
        delta->row = cursorDelta;
        return 1;
    }

    // OSC 7: the shell reports its folder. Titles (OSC 0 and 2) come as a
    // terminal property instead.
    static int osc(const char* command, size_t len, void* user) {
        if (len < 2 || len > SequenceCarry::kLimit || command[0] != '7' || command[1] != ';') return 0;
        self(user).events_.push_back(DirectoryChanged{std::string(command + 2, len - 2)});
        return 1;
    }

    // libvterm keeps the pointers: both tables live for the program.
    static const VTermStateCallbacks& state() {
        static const VTermStateCallbacks table = [] {
            VTermStateCallbacks cb{};
            cb.putglyph = &putglyph;
            cb.movecursor = &movecursor;
            cb.scrollrect = &scrollrect;
            cb.erase = &erase;
            cb.initpen = &initpen;
            cb.setpenattr = &setpenattr;
            cb.settermprop = &settermprop;
            cb.bell = &bell;
            cb.resize = &resize;
            return cb;
        }();
        return table;
    }

    static const VTermParserCallbacks& fallbacks() {
        static const VTermParserCallbacks table = [] {
            VTermParserCallbacks cb{};
            cb.osc = &osc;
            return cb;
        }();
        return table;
    }

    static void output(const char* bytes, size_t len, void* user) {
        Screen& s = self(user);
        if (s.capture_ != nullptr) {
            s.capture_->append(bytes, len);
        } else if (s.replySink_) {
            s.replySink_(std::string_view(bytes, len));
        }
    }
};

void Screen::VTermDeleter::operator()(VTerm* vt) const { vterm_free(vt); }

Screen::Screen(int rows, int cols, std::size_t scrollbackLines)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      primary_(static_cast<std::size_t>(rows_)),
      alternate_(static_cast<std::size_t>(rows_)),
      scrollback_(scrollbackLines) {
    for (auto* ring : {&primary_, &alternate_}) {
        ring->fill();
        for (int r = 0; r < rows_; ++r) (*ring)[static_cast<std::size_t>(r)].reset(cols_, Style{});
    }
    damage_.rows.assign(static_cast<std::size_t>(rows_), true);
    damage_.any = damage_.all = true;

    vt_.reset(vterm_new(rows_, cols_));
    vterm_set_utf8(vt_.get(), 1);
    vterm_output_set_callback(vt_.get(), &Callbacks::output, this);
    state_ = vterm_obtain_state(vt_.get());
    vterm_state_set_callbacks(state_, &Callbacks::state(), this);
    vterm_state_set_unrecognised_fallbacks(state_, &Callbacks::fallbacks(), this);
    vterm_state_reset(state_, 1);
}

Screen::~Screen() = default;

namespace {

// REP (CSI Pn b): its count, what it ends at and the C0 controls inside it,
// which take effect before it.
struct Repeat {
    long count = 1;
    std::size_t end = 0;
    std::string controls;
};

// A C0 control inside a REP takes effect before it; CAN, SUB and ESC end
// the sequence instead.
bool isRepeatControl(unsigned char c) { return c < 0x20 && c != 0x18 && c != 0x1a && c != 0x1b; }

// Inside a REP between "ESC [" and its final "b": parameters and the C0
// controls that take effect before it.
bool inRepeat(unsigned char c) { return (c >= '0' && c <= ';') || isRepeatControl(c); }

// Where the REP that ends with the "b" at `final` starts, looking back no
// further than `from`; npos when that "b" ends none.
std::size_t repeatEndingAt(std::string_view s, std::size_t from, std::size_t final) {
    std::size_t i = final;
    while (i > from && inRepeat(static_cast<unsigned char>(s[i - 1]))) --i;
    if (i < from + 2 || s[i - 1] != '[' || s[i - 2] != '\x1b') return std::string_view::npos;
    return i - 2;
}

std::optional<Repeat> repeatAt(std::string_view s, std::size_t esc) {
    std::size_t i = esc + 1;
    if (i >= s.size() || s[i] != '[') return std::nullopt;
    Repeat rep;
    long first = 0;
    bool inFirst = true;
    for (++i; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= '0' && c <= '9') {
            if (inFirst) first = std::min(first * 10 + (c - '0'), 1'000'000'000L);
        } else if (c == ';' || c == ':') {
            inFirst = false;
        } else if (isRepeatControl(c)) {
            rep.controls.push_back(static_cast<char>(c));
        } else if (c == 'b') {
            rep.count = first == 0 ? 1 : first;
            rep.end = i + 1;
            return rep;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

void Screen::feed(std::string_view bytes) {
    std::string_view ready = carry_.take(bytes);
    // libvterm 0.1.4 spins for ever on REP when the last glyph had no width
    // (or there was none), so REP is played here instead.
    // Its final byte is rarer than ESC, so the search goes from there.
    std::size_t start = 0;
    for (std::size_t final = ready.find('b'); final != std::string_view::npos; final = ready.find('b', final + 1)) {
        const std::size_t esc = repeatEndingAt(ready, start, final);
        if (esc == std::string_view::npos) continue;
        auto rep = repeatAt(ready, esc);
        if (!rep) continue;
        write(ready.substr(start, esc - start));
        // The REP's ESC ends a sequence left open before it; libvterm never
        // sees that ESC, so CAN ends it instead. Left open, the sequence
        // would take the repeated glyph as its own bytes (and a "b" as its
        // final byte: libvterm's own REP).
        write("\x18");
        write(rep->controls);
        repeatLastGlyph(rep->count);
        start = rep->end;
    }
    write(ready.substr(start));
}

void Screen::write(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_.get(), bytes.data(), bytes.size());
}

// As xterm does: the glyph printed again, wrapping at the margin, and
// nothing when there is no glyph; at most a screenful.
void Screen::repeatLastGlyph(long count) {
    if (lastGlyph_.width < 1 || lastGlyph_.ch == 0) return;
    const long n = std::min<long>(count, static_cast<long>(rows_) * cols_);
    std::string glyph;
    text::appendUtf8(glyph, lastGlyph_.ch);
    if (lastGlyph_.marked) {
        for (char32_t mark : lastGlyphMarks_) text::appendUtf8(glyph, mark);
    }
    std::string bytes;
    bytes.reserve(glyph.size() * static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) bytes += glyph;
    write(bytes);
}

void Screen::resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    vterm_set_size(vt_.get(), rows, cols);
}

std::vector<ScreenEvent> Screen::takeEvents() {
    std::vector<ScreenEvent> out;
    out.swap(events_);
    return out;
}

// --- Input -----------------------------------------------------------------

std::string Screen::captureOutput(const std::function<void()>& produce) {
    std::string out;
    capture_ = &out;
    produce();
    capture_ = nullptr;
    return out;
}

std::string Screen::keyInput(VTermKey key, VTermModifier mods) {
    return captureOutput([&] { vterm_keyboard_key(vt_.get(), key, mods); });
}

std::string Screen::pasteInput(std::string_view text) {
    // Control characters are dropped so that pasted text can neither end a
    // bracketed paste early nor act as keystrokes; line ends become CR, as
    // the Return key sends.
    std::string clean;
    clean.reserve(text.size());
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
    std::string out = captureOutput([&] { vterm_keyboard_start_paste(vt_.get()); });
    out += clean;
    out += captureOutput([&] { vterm_keyboard_end_paste(vt_.get()); });
    return out;
}

// libvterm 0.1.4 reports mouse actions even when no program asked for them,
// and remembers pressed buttons, so it hears of them only in a mouse mode.
std::string Screen::mouseMoveInput(int row, int col, VTermModifier mods) {
    if (modes_.mouse == MouseMode::None) return {};
    return captureOutput([&] { vterm_mouse_move(vt_.get(), row, col, mods); });
}

std::string Screen::mouseButtonInput(int button, bool pressed, VTermModifier mods) {
    if (modes_.mouse == MouseMode::None) return {};
    return captureOutput([&] { vterm_mouse_button(vt_.get(), button, pressed, mods); });
}

std::string Screen::focusInput(bool focused) {
    return captureOutput([&] {
        if (focused) {
            vterm_state_focus_in(state_);
        } else {
            vterm_state_focus_out(state_);
        }
    });
}

// --- Content ---------------------------------------------------------------

std::string Screen::rowText(int row) const {
    if (row < 0 || row >= rows_) return {};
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
    if (row >= firstScreenRow() && row <= lastRow()) return &screenLine(static_cast<int>(row.value - pushed_));
    if (modes_.altScreen) return nullptr;
    const CompactLine* compact = scrollbackLine(row);
    if (compact == nullptr) return nullptr;
    expandLine(*compact, cols_, scratch);
    return &scratch;
}

std::string Screen::text(StableRow row) const {
    if (row >= firstScreenRow() && row <= lastRow()) return rowText(static_cast<int>(row.value - pushed_));
    if (modes_.altScreen) return {};
    const CompactLine* compact = scrollbackLine(row);
    return compact != nullptr ? lineText(*compact) : std::string{};
}

std::string Screen::text(StableRow fromRow, Column fromCol, StableRow toRow, Column toCol) const {
    std::string out;
    Line scratch;
    fromRow = std::max(fromRow, oldestRow());
    toRow = std::min(toRow, lastRow());
    for (StableRow row = fromRow; row <= toRow; ++row.value) {
        const Line* l = line(row, scratch);
        if (l == nullptr) continue;
        int from = row == fromRow ? fromCol.value : 0;
        int to = row == toRow ? toCol.value : l->cols();
        if (row != fromRow) out.push_back('\n');
        out += lineText(*l, from, to);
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
    damage_.rows.assign(static_cast<std::size_t>(rows_), false);
    damage_.any = damage_.all = false;
    lastMarkedRow_ = -1;
}

// --- Model operations --------------------------------------------------------

Style Screen::erasePen() const {
    Style s;
    s.bg = penCell_.style.bg;
    return s;
}

void Screen::markAll() {
    if (damage_.all && damage_.rows.size() == static_cast<std::size_t>(rows_)) return;
    damage_.rows.assign(static_cast<std::size_t>(rows_), true);
    damage_.any = damage_.all = true;
}

void Screen::putGlyph(const std::uint32_t* chars, int width, int row, int col) {
    Line& line = active()[static_cast<std::size_t>(row)];
    Cell* cells = line.cells.data();
    const bool wide = width == 2 && col + 1 < cols_;
    Cell& cell = cells[col];
    if (cell.width != 1 || (wide && cells[col + 1].width != 1)) {
        clearWideAt(line, col);
        if (wide) clearWideAt(line, col + 1);
    }
    cell.ch = chars[0];
    cell.style = penCell_.style;
    cell.width = wide ? 2 : 1;
    cell.extra = 0;
    if (chars[0] != 0 && chars[1] != 0 && line.extras.size() < UINT16_MAX) {
        std::u32string marks;
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && chars[i] != 0; ++i) marks.push_back(chars[i]);
        line.extras.push_back(std::move(marks));
        cell.extra = static_cast<std::uint16_t>(line.extras.size());
    }
    if (wide) cells[col + 1] = Cell{0, penCell_.style, 0, 0};
    lastGlyph_ = {chars[0], static_cast<std::int16_t>(std::clamp(width, -1, 2)), cell.extra != 0};
    if (lastGlyph_.marked) lastGlyphMarks_ = line.extras.back();
    markRow(row);
}

void Screen::clearWideAt(Line& line, int col) {
    Cell& c = line.cells[static_cast<std::size_t>(col)];
    if (c.width == 0 && col > 0) {
        Cell& left = line.cells[static_cast<std::size_t>(col - 1)];
        if (left.width == 2) left = blankCell(left.style);
    } else if (c.width == 2 && col + 1 < line.cols()) {
        Cell& right = line.cells[static_cast<std::size_t>(col + 1)];
        right = blankCell(right.style);
    }
    c.width = 1;
}

void Screen::blankCells(Line& line, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, line.cols());
    if (from >= to) return;
    if (line.cells[static_cast<std::size_t>(from)].width == 0) clearWideAt(line, from);
    if (to < line.cols() && line.cells[static_cast<std::size_t>(to)].width == 0) clearWideAt(line, to);
    if (from == 0 && to == line.cols()) line.extras.clear();
    fillCells(line.cells.data() + from, line.cells.data() + to, blankCell(erasePen()));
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
    const int pristineFrom = compactLine(line, scrollback_.pushBack());
    // A full scroll-back reuses the storage of lines pushed thousands of
    // lines ago, long gone from the cache: fetch the next slot's buffers
    // and the slot after it while the next line is being drawn.
    if (const CompactLine* next = scrollback_.reusedBy(1)) {
        prefetchForWrite(next->text.data(), next->text.size());
        prefetchForWrite(next->runs.data(), next->runs.size() * sizeof(CompactLine::Run));
        prefetchForWrite(next->cells.data(), next->cells.size() * sizeof(CompactLine::CellSpan));
    }
    if (const CompactLine* after = scrollback_.reusedBy(2)) prefetchForWrite(after, sizeof(CompactLine));
    return pristineFrom;
}

void Screen::clearLine(Line& line, int pristineFrom) {
    const Style blank = erasePen();
    if (blank == Style{} && line.cols() == cols_) {
        // Cells from pristineFrom on are blank in this style already.
        fillCells(line.cells.data(), line.cells.data() + std::clamp(pristineFrom, 0, cols_), Cell{});
        line.extras.clear();
    } else {
        line.reset(cols_, blank);
    }
}

void Screen::scrollLines(int top, int bottom, int down) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_);
    const int height = bottom - top;
    if (down == 0 || height <= 0) return;
    auto& ring = active();
    if (down > 0 && top == 0 && bottom == rows_) {
        // The whole screen scrolls up: the ring turns, the top line leaves.
        for (int i = 0; i < std::min(down, height); ++i) {
            const int pristineFrom = modes_.altScreen ? cols_ : pushToScrollback(ring[0]);
            ring.rotate(1);
            clearLine(ring.back(), pristineFrom);
        }
        // The new top line is the next to be compacted; it was written a
        // screenful ago and has left the nearest cache since.
        if (!modes_.altScreen && scrollback_.capacity() > 0) {
            const Line& next = ring[0];
            prefetchForRead(next.cells.data(), next.cells.size() * sizeof(Cell));
        }
        // A reader scrolled back keeps looking at the same text.
        if (!modes_.altScreen && scrollOffset_ > 0) scrollOffset_ = std::min(scrollOffset_ + down, maxScrollOffset());
    } else if (std::abs(down) >= height) {
        for (int r = top; r < bottom; ++r) ring[static_cast<std::size_t>(r)].reset(cols_, erasePen());
    } else if (down > 0) {
        for (int r = top; r < bottom - down; ++r) ring.swapElements(static_cast<std::size_t>(r), static_cast<std::size_t>(r + down));
        for (int r = bottom - down; r < bottom; ++r) ring[static_cast<std::size_t>(r)].reset(cols_, erasePen());
    } else {
        const int up = -down;
        for (int r = bottom - 1; r >= top + up; --r) ring.swapElements(static_cast<std::size_t>(r), static_cast<std::size_t>(r - up));
        for (int r = top; r < top + up; ++r) ring[static_cast<std::size_t>(r)].reset(cols_, erasePen());
    }
    if (top == 0 && bottom == rows_) {
        markAll();
    } else {
        for (int r = top; r < bottom; ++r) markRow(r);
    }
}

void Screen::copyRect(int destTop, int destLeft, int srcTop, int srcLeft, int height, int width) {
    auto& ring = active();
    std::vector<Line> source;
    source.reserve(static_cast<std::size_t>(std::max(height, 0)));
    for (int i = 0; i < height; ++i) source.push_back(ring[static_cast<std::size_t>(srcTop + i)]);
    for (int i = 0; i < height; ++i) {
        Line& dest = ring[static_cast<std::size_t>(destTop + i)];
        for (int j = 0; j < width; ++j) copyCell(dest, destLeft + j, source[static_cast<std::size_t>(i)], srcLeft + j);
        repairWideAt(dest, destLeft);
        repairWideAt(dest, destLeft + width);
        markRow(destTop + i);
    }
}

void Screen::moveCells(int top, int bottom, int left, int right, int down, int rightward) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_);
    left = std::max(left, 0);
    right = std::min(right, cols_);
    const int height = bottom - top;
    const int width = right - left;
    if (height <= 0 || width <= 0) return;
    auto& ring = active();
    if (std::abs(down) >= height || std::abs(rightward) >= width) {
        for (int r = top; r < bottom; ++r) {
            blankCells(ring[static_cast<std::size_t>(r)], left, right);
            markRow(r);
        }
        return;
    }
    if (down == 0) {
        // Inserting or deleting characters: cells move within their line, so
        // their combining marks stay valid.
        for (int r = top; r < bottom; ++r) {
            Line& line = ring[static_cast<std::size_t>(r)];
            clearWideAcross(line, left);
            clearWideAcross(line, right);
            auto first = line.cells.begin() + left;
            auto last = line.cells.begin() + right;
            if (rightward > 0) {
                std::move(first + rightward, last, first);
                std::fill(last - rightward, last, blankCell(erasePen()));
            } else {
                std::move_backward(first, last + rightward, last);
                std::fill(first, first - rightward, blankCell(erasePen()));
            }
            repairWideAt(line, left);
            repairWideAt(line, right);
            markRow(r);
        }
        return;
    }
    const int srcTop = down > 0 ? top + down : top;
    const int destTop = down > 0 ? top : top - down;
    const int srcLeft = rightward > 0 ? left + rightward : left;
    const int destLeft = rightward > 0 ? left : left - rightward;
    copyRect(destTop, destLeft, srcTop, srcLeft, height - std::abs(down), width - std::abs(rightward));
    const int vacatedTop = down > 0 ? bottom - down : top;
    for (int r = vacatedTop; r < vacatedTop + std::abs(down); ++r) {
        blankCells(ring[static_cast<std::size_t>(r)], left, right);
        markRow(r);
    }
    if (rightward != 0) {
        const int vacatedLeft = rightward > 0 ? right - rightward : left;
        for (int r = top; r < bottom; ++r) blankCells(ring[static_cast<std::size_t>(r)], vacatedLeft, vacatedLeft + std::abs(rightward));
    }
}

void Screen::resizeLines(int rows, int cols, int& cursorRowDelta) {
    // The primary screen keeps the lines around the cursor: blank lines
    // below it go first, then the lines above it move into scroll-back, then
    // lines below it go; growing brings scroll-back lines down again. The
    // alternate screen's program redraws on the size change, so it only
    // keeps its top lines.
    auto resizeRing = [&](LineRing<Line>& ring, int cursorRow, bool withScrollback) {
        std::vector<Line> lines;
        lines.reserve(static_cast<std::size_t>(std::max(rows, rows_)));
        for (int r = 0; r < rows_; ++r) lines.push_back(std::move(ring[static_cast<std::size_t>(r)]));
        int delta = 0;
        if (rows < rows_) {
            int excess = rows_ - rows;
            while (excess > 0 && static_cast<int>(lines.size()) - 1 > cursorRow && lineIsBlank(lines.back())) {
                lines.pop_back();
                --excess;
            }
            // Only lines above the cursor leave at the top: libvterm takes the
            // cursor's move as it is, and a row above the screen would make it
            // write outside its own arrays.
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
        LineRing<Line> fresh(static_cast<std::size_t>(rows));
        fresh.fill();
        for (int r = 0; r < rows; ++r) {
            Line& l = lines[static_cast<std::size_t>(r)];
            if (l.cells.empty()) {
                l.reset(cols, Style{});
            } else {
                resizeCells(l, cols);
            }
            fresh[static_cast<std::size_t>(r)] = std::move(l);
        }
        ring = std::move(fresh);
        return delta;
    };

    const bool alt = modes_.altScreen;
    // Behind the alternate screen, the primary one keeps its last written
    // line in place of the cursor.
    int primaryKeep = cursor_.row;
    if (alt) {
        primaryKeep = 0;
        for (int r = 0; r < rows_; ++r) {
            if (!lineIsBlank(primary_[static_cast<std::size_t>(r)])) primaryKeep = r;
        }
    }
    int primaryDelta = resizeRing(primary_, primaryKeep, true);
    int altDelta = resizeRing(alternate_, alt ? cursor_.row : 0, false);
    cursorRowDelta = alt ? altDelta : primaryDelta;
    rows_ = rows;
    cols_ = cols;
    scrollOffset_ = std::clamp(scrollOffset_, 0, maxScrollOffset());
    cursor_.row = std::clamp(cursor_.row + cursorRowDelta, 0, rows_ - 1);
    cursor_.col = std::clamp(cursor_.col, 0, cols_ - 1);
    markAll();
}

}  // namespace orvane::terminal
