// The terminal's screen: our own parser (vt_parser) drives the terminal
// state (cursor, modes, pen, scroll region, character sets; in
// terminal_state.cpp) over a screen model that keeps the screen as full
// lines in a ring and moves what scrolls off the top into scroll-back as
// compact lines. Qt-free; one thread.
//
//          ┌──────────────────────┐ ◄ oldestRow()      pushed - scroll-back size
//          │      scroll-back     │   compact lines, oldest first
//          ├──────────────────────┤ ◄ firstScreenRow() pushed
//          │   screen (rows())    │   full lines in a LineRing
//          └──────────────────────┘ ◄ lastRow()        pushed + rows() - 1
//
// The viewport shows rows() lines ending scrollOffset() lines above the
// screen's last row. On the alternate screen nothing reaches scroll-back and
// the viewport stays on the screen.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/platform/terminal/char_width.hpp"
#include "app/platform/terminal/compact_line.hpp"
#include "app/platform/terminal/line_ring.hpp"
#include "app/platform/terminal/sgr.hpp"
#include "app/platform/terminal/terminal_cell.hpp"
#include "app/platform/terminal/terminal_input.hpp"
#include "app/platform/terminal/vt_parser.hpp"

namespace orvane::terminal {

// The screen's rows.
using ScreenLines = SlotRing<Line>;

enum class CursorShape { Block, Underline, Bar };

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    CursorShape shape = CursorShape::Block;
    bool operator==(const CursorState&) const = default;
};

struct ScreenModes {
    bool altScreen = false;
    bool reverseVideo = false;
    MouseMode mouse = MouseMode::None;
    // ?2026: the program is redrawing; a view may hold its repaint until
    // the mode ends.
    bool synchronizedOutput = false;
    bool operator==(const ScreenModes&) const = default;
};

// What the program told the terminal besides drawing, in order.
struct TitleChanged {
    std::string title;
    bool operator==(const TitleChanged&) const = default;
};
struct DirectoryChanged {
    std::string directory;  // as the program wrote it, usually a file:// URL
    bool operator==(const DirectoryChanged&) const = default;
};
struct BellRang {
    bool operator==(const BellRang&) const = default;
};
using ScreenEvent = std::variant<TitleChanged, DirectoryChanged, BellRang>;

// Rows of the screen changed since the last take; the view repaints them.
struct ScreenDamage {
    bool any = false;
    bool all = false;  // scrolled, resized or switched screens
    std::vector<bool> rows;
    // Per damaged row, the columns [first, second) that changed.
    std::vector<std::pair<int, int>> cols;
};

class Screen final : private VtHandler {
public:
    static constexpr std::size_t kDefaultScrollback = 10000;

    Screen(int rows, int cols, std::size_t scrollbackLines = kDefaultScrollback);
    ~Screen() override;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int cols);
    [[nodiscard]] int rows() const { return rows_; }
    [[nodiscard]] int cols() const { return cols_; }

    // Where replies the program asked for (cursor reports, device
    // attributes) go while feeding.
    void setReplySink(std::function<void(std::string_view)> sink) { replySink_ = std::move(sink); }

    // The bytes a key, the start or end of a paste, a mouse action or a
    // focus change sends, as the program's modes want them.
    [[nodiscard]] std::string keyInput(Key key, Modifiers mods);
    [[nodiscard]] std::string pasteInput(std::string_view text);
    // The program is told the pointer's row of the viewport.
    [[nodiscard]] std::string mouseMoveInput(ViewportRow row, Column col, Modifiers mods);
    // Buttons 1 to 3; 4 and 5 are the wheel.
    [[nodiscard]] std::string mouseButtonInput(int button, bool pressed, Modifiers mods);
    [[nodiscard]] std::string focusInput(bool focused);

    [[nodiscard]] std::vector<ScreenEvent> takeEvents();

    // --- Content ---
    [[nodiscard]] const Line& screenLine(ScreenRow row) const { return filled(active()[static_cast<std::size_t>(row.value)]); }
    // A screen row's text with trailing blanks removed (wide characters once).
    [[nodiscard]] std::string rowText(ScreenRow row) const;

    [[nodiscard]] StableRow firstScreenRow() const { return {pushed_}; }
    [[nodiscard]] StableRow lastRow() const { return {pushed_ + rows_ - 1}; }
    [[nodiscard]] StableRow oldestRow() const;
    [[nodiscard]] std::size_t scrollbackSize() const { return scrollback_.size(); }
    // The scroll-back line of a row above the screen, or null.
    [[nodiscard]] const CompactLine* scrollbackLine(StableRow row) const;
    // Any row from oldestRow() to lastRow(); a scroll-back line is expanded
    // into `scratch`. Null outside that range.
    [[nodiscard]] const Line* line(StableRow row, Line& scratch) const;
    [[nodiscard]] std::string text(StableRow row) const;
    // How a row ends; Hard outside the rows kept.
    [[nodiscard]] LineEnd lineEnd(StableRow row) const;
    // The row where the logical line holding `row` starts.
    [[nodiscard]] StableRow logicalLineStart(StableRow row) const;
    // From (fromRow, fromCol) up to, not including, (toRow, toCol); lines
    // joined with LF, each without trailing blanks.
    [[nodiscard]] std::string text(StableRow fromRow, Column fromCol, StableRow toRow, Column toCol) const;
    // The target of an OSC 8 link a cell's style names; empty for none.
    [[nodiscard]] std::string_view linkTarget(std::uint16_t link) const;

    // --- Viewport ---
    [[nodiscard]] int scrollOffset() const { return scrollOffset_; }
    [[nodiscard]] int maxScrollOffset() const;
    void setScrollOffset(int offset);
    [[nodiscard]] StableRow viewportTop() const { return {pushed_ - scrollOffset_}; }
    [[nodiscard]] StableRow stableRow(ScreenRow row) const { return {pushed_ + row.value}; }
    [[nodiscard]] StableRow stableRow(ViewportRow row) const { return {viewportTop().value + row.value}; }
    // None for a row the viewport does not show.
    [[nodiscard]] std::optional<ViewportRow> viewportRow(StableRow row) const {
        const std::int64_t offset = row.value - viewportTop().value;
        if (offset < 0 || offset >= rows_) return std::nullopt;
        return ViewportRow{static_cast<int>(offset)};
    }
    // Scrolls so that `row` is in view, centred when it was not.
    void revealRow(StableRow row);
    // Changes whenever a StableRow may come to name other text than before:
    // the rows were cut anew at another width, the other screen shows, or
    // the alternate screen's rows moved with a resize.
    [[nodiscard]] std::uint64_t layoutGeneration() const { return layoutGeneration_; }

    [[nodiscard]] const CursorState& cursor() const { return cursor_; }
    [[nodiscard]] const ScreenModes& modes() const { return modes_; }

    // Moves the damage since the last take into `out`.
    void takeDamage(ScreenDamage& out);
    [[nodiscard]] bool hasDamage() const { return damage_.any; }

private:
    friend class BasicVtParser<Screen>;
    // --- Parser events (terminal_state.cpp) ---
    void printAscii(const char* bytes, std::size_t count) override;
    // As printAscii(), the chunk readable up to `end`.
    void printAsciiIn(const char* bytes, std::size_t count, const char* end);
    void print(char32_t ch) override;
    void printRun(const char32_t* chars, std::size_t count, std::string_view utf8) override;
    void execute(unsigned char control) override;
    void newLine() override;
    void escDispatch(const VtSequence& seq, unsigned char final) override;
    void csiDispatch(const VtSequence& seq, unsigned char final) override;
    void oscDispatch(std::string_view payload) override;
    void dcsDispatch(const VtSequence& seq, unsigned char final, std::string_view payload) override;
    // Every control sequence but a plain colour change, apart: the colour
    // change, most sequences by far, then needs none of its frame.
    [[gnu::noinline]] void controlSequence(const VtSequence& seq, unsigned char final);
    // A usual colour change read by the parser straight from its bytes, `p`
    // just past "ESC [" (readPlainSgr): as csiDispatch() takes it. Returns
    // where it ends; null, with nothing changed, for any other sequence.
    const char* plainSgr(const char* p, const char* end) {
        const char* q = readPlainSgr(p, end, pen_);
        if (q != nullptr) lastGlyph_ = {};
        return q;
    }

    // --- Terminal state (terminal_state.cpp) ---
    struct SavedCursor {
        int row = 0;
        int col = 0;
        bool pendingWrap = false;
        bool originMode = false;
        Style pen;
        std::uint8_t charsets[2] = {0, 0};
        int shift = 0;
    };
    void printCluster(char32_t ch, CharInfo info);
    std::size_t printAsText(const char32_t* chars, std::size_t count, const char* utf8, std::size_t& bytes, bool& refused);
    void printWide(char32_t ch, int width);
    void attachToLastCell(char32_t ch, CharInfo info);
    void attachToWideText(Line& line, char32_t ch, CharInfo info);
    void stepOverWidenedCell(int col);
    // Whether text at `col` may join the lazy `line` as text, without cells:
    // at its end, in its style.
    [[nodiscard]] bool takesWideText(const Line& line, int col) const;
    [[nodiscard]] bool takesAsText(Line& line, int col, int take);
    void writeAsciiRun(const char* bytes, int count);
    [[gnu::noinline]] void printAsciiSlow(const char* bytes, std::size_t count);
    // Inline in both callers: an editor redrawing part of its screen writes
    // most of its text over cells, a few characters a run.
    [[gnu::always_inline]] inline void writeCells(Line& line, int col, const char* from, int take);
    void wrapIfPending();
    // The controls other than CR and LF.
    [[gnu::noinline]] void executeControl(unsigned char control);
    // Whether a line feed now moves to another line (the cursor is not on
    // the last row below the scroll region).
    [[nodiscard]] bool lineFeedAdvances() const { return cursor_.row == scrollBottom_ || cursor_.row < rows_ - 1; }
    void lineFeed();
    void reverseIndex();
    void carriageReturn();
    void moveTo(int row, int col);
    void moveCursorRow(int row);
    [[nodiscard]] int regionTop() const { return originMode_ ? scrollTop_ : 0; }
    [[nodiscard]] int regionBottom() const { return originMode_ ? scrollBottom_ : rows_ - 1; }
    void scrollUp(int n, bool toScrollback);
    void scrollDown(int n);
    // Selective (DECSED, DECSEL): cells protected by DECSCA stay.
    void eraseInDisplay(int mode, bool selective = false);
    void eraseInLine(int mode, bool selective = false);
    void eraseCells(int row, int from, int to, bool selective);
    // Rows [top, bottom) erased whole.
    void eraseRows(int top, int bottom, bool selective);
    void insertLines(int n);
    void deleteLines(int n);
    void insertBlanks(int n);
    void deleteChars(int n);
    void eraseChars(int n);
    void tabForward(int n);
    void tabBackward(int n);
    void resetTabStops();
    void setMode(const VtSequence& seq, bool on);
    void reportMode(const VtSequence& seq);
    void setAltScreen(bool on, bool clear, bool saveCursor);
    void saveCursor();
    void restoreCursor();
    void fullReset();
    void reply(std::string_view bytes);
    void setCursorPosition(int row, int col);
    void dirtyCursor();
    [[nodiscard]] std::string penAsSgr() const;
    [[nodiscard]] std::uint16_t internLink(std::string_view uri);
    void clampStateToScreen();
    [[nodiscard]] std::string mouseReport(int code, bool pressed, Modifiers mods, int row, int col) const;

    // --- Model operations (screen.cpp) ---
    [[nodiscard]] ScreenLines& active() { return modes_.altScreen ? alternate_ : primary_; }
    [[nodiscard]] const ScreenLines& active() const { return modes_.altScreen ? alternate_ : primary_; }
    [[nodiscard]] Line& lineAt(int row) {
        Line& line = active()[static_cast<std::size_t>(row)];
        line.materialize();
        return line;
    }
    // A line of the rings with its cells filled: a lazy line is one in
    // content, so filling it changes nothing a reader could tell.
    static const Line& filled(const Line& line) {
        const_cast<Line&>(line).materialize();
        return line;
    }
    [[nodiscard]] Style erasePen() const;
    // The cursor's line, kept while the rings stay where they are: text
    // finds its line without the ring's arithmetic. Whatever moves a ring's
    // zero, replaces its storage or switches screens calls
    // forgetCursorLine().
    [[nodiscard]] Line& cursorLine() {
        if (cursorLineRow_ != cursor_.row) [[unlikely]] {
            cursorLine_ = &active()[static_cast<std::size_t>(cursor_.row)];
            cursorLineRow_ = cursor_.row;
        }
        assert(cursorLine_ == &active()[static_cast<std::size_t>(cursor_.row)]);
        return *cursorLine_;
    }
    void forgetCursorLine() { cursorLineRow_ = -1; }
    void markRow(int row) {
        // Some operations mark the same whole row again and again.
        if (damage_.all || row == lastMarkedRow_ || row < 0 || row >= rows_) return;
        damage_.rows[static_cast<std::size_t>(row)] = true;
        damage_.cols[static_cast<std::size_t>(row)] = {0, cols_};
        damage_.any = true;
        lastMarkedRow_ = row;
    }
    // Cells [from, to) of a row changed; a view repaints only them.
    void markCells(int row, int from, int to) {
        if (damage_.all || row < 0 || row >= rows_) return;
        auto& span = damage_.cols[static_cast<std::size_t>(row)];
        span.first = std::min(span.first, std::max(from, 0));
        span.second = std::max(span.second, std::min(to, cols_));
        damage_.rows[static_cast<std::size_t>(row)] = true;
        damage_.any = true;
    }
    // Only the cursor moved or changed: a view repaints where it was and is.
    void markCursor() { damage_.any = true; }
    void resetDamage(bool all);
    void markAll();
    void blankCells(Line& line, int from, int to);
    void clearWideAt(Line& line, int col);
    // Returns the column from which the line holds only never-written cells.
    int pushToScrollback(const Line& line);
    // Blanks a line in the erase pen; its cells from pristineFrom on were
    // never written.
    void clearLine(Line& line, int pristineFrom);
    // Lines [top, bottom) move up by `down` (down by -down); lines that
    // leave the top of the whole primary screen go to scroll-back when
    // `toScrollback`.
    void scrollLines(int top, int bottom, int down, bool toScrollback = true);
    // Lines [0, rows) up by `down`, which is more than 0.
    [[gnu::noinline, gnu::flatten]] void scrollScreenUp(int down, bool toScrollback);
    // Cells [left, right) of a row move left by `leftward` (right by
    // -leftward).
    void shiftCells(int row, int left, int right, int leftward);
    void resizeLines(int rows, int cols, int& cursorRowDelta);
    int resizeRing(ScreenLines& ring, int rows, int cols, int cursorRow, bool withScrollback);
    [[nodiscard]] int lastUsedPrimaryRow(int cursorRow) const;
    // A change of width: the primary screen's logical lines, scroll-back
    // included, are wrapped again at the new width (screen_reflow.cpp).
    void reflow(int rows, int cols);

    BasicVtParser<Screen> parser_{*this};
    Line* cursorLine_ = nullptr;
    int cursorLineRow_ = -1;
    int rows_;
    int cols_;
    ScreenLines primary_;
    ScreenLines alternate_;
    LineRing<CompactLine> scrollback_;
    // Every line ever pushed into scroll-back: the StableRow of screen row 0.
    std::int64_t pushed_ = 0;
    std::uint64_t layoutGeneration_ = 0;
    int scrollOffset_ = 0;
    // The style text is drawn in.
    Style pen_;
    // The last glyph drawn, for REP; width 0 when there is none to repeat.
    struct LastGlyph {
        char32_t ch = 0;
        std::int16_t width = 0;
        bool marked = false;
    };
    LastGlyph lastGlyph_;
    void repeatLast(const LastGlyph& glyph, int count);
    std::u32string lastGlyphMarks_;
    // The cell the last character went to, while the next one may still
    // join its cluster.
    struct LastCell {
        int row = -1;
        int col = 0;
        bool afterJoiner = false;
        int regional = 0;
    };
    LastCell lastCell_;
    CursorState cursor_;
    bool pendingWrap_ = false;
    ScreenModes modes_;
    InputModes input_;
    bool autowrap_ = true;
    bool originMode_ = false;
    bool insertMode_ = false;
    bool bracketedPaste_ = false;
    bool focusReports_ = false;
    MouseEncoding mouseEncoding_ = MouseEncoding::X10;
    unsigned mouseButtons_ = 0;
    int mouseRow_ = 0;
    int mouseCol_ = 0;
    // Inclusive.
    int scrollTop_ = 0;
    int scrollBottom_ = 0;
    std::vector<std::uint8_t> tabStops_;
    // G0 and G1: 0 ASCII, 1 DEC special graphics; `shift_` picks one (SO/SI).
    std::uint8_t charsets_[2] = {0, 0};
    int shift_ = 0;
    // One saved cursor for each screen.
    SavedCursor saved_[2];
    std::vector<std::string> links_;
    std::size_t linkBytes_ = 0;
    ScreenDamage damage_;
    int lastMarkedRow_ = -1;
    std::vector<ScreenEvent> events_;
    std::function<void(std::string_view)> replySink_;
};

// In terminal_state.cpp, beside the functions it calls.
extern template class BasicVtParser<Screen>;

}  // namespace orvane::terminal
