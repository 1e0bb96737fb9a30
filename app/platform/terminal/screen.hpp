// The terminal's screen. libvterm's state layer (parser, modes, cursor, pen,
// scroll regions) drives a screen model of our own; libvterm's screen layer
// is not used, because it copies the whole screen for every scrolled line.
// The model keeps the screen as full lines in a ring and moves what scrolls
// off the top into scroll-back as compact lines. Qt-free; one thread.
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

#include <vterm_keycodes.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/platform/terminal/compact_line.hpp"
#include "app/platform/terminal/line_ring.hpp"
#include "app/platform/terminal/sequence_carry.hpp"
#include "app/platform/terminal/terminal_cell.hpp"

struct VTerm;
struct VTermState;

namespace orvane::terminal {

enum class CursorShape { Block, Underline, Bar };
enum class MouseMode { None, Click, Drag, Move };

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
};

class Screen {
public:
    static constexpr std::size_t kDefaultScrollback = 10000;

    Screen(int rows, int cols, std::size_t scrollbackLines = kDefaultScrollback);
    ~Screen();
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
    [[nodiscard]] std::string keyInput(VTermKey key, VTermModifier mods);
    [[nodiscard]] std::string pasteInput(std::string_view text);
    [[nodiscard]] std::string mouseMoveInput(int row, int col, VTermModifier mods);
    [[nodiscard]] std::string mouseButtonInput(int button, bool pressed, VTermModifier mods);
    [[nodiscard]] std::string focusInput(bool focused);

    [[nodiscard]] std::vector<ScreenEvent> takeEvents();

    // --- Content ---
    [[nodiscard]] const Line& screenLine(int row) const { return active()[static_cast<std::size_t>(row)]; }
    // A screen row's text with trailing blanks removed (wide characters once).
    [[nodiscard]] std::string rowText(int row) const;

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
    // From (fromRow, fromCol) up to, not including, (toRow, toCol); lines
    // joined with LF, each without trailing blanks.
    [[nodiscard]] std::string text(StableRow fromRow, Column fromCol, StableRow toRow, Column toCol) const;

    // --- Viewport ---
    [[nodiscard]] int scrollOffset() const { return scrollOffset_; }
    [[nodiscard]] int maxScrollOffset() const;
    void setScrollOffset(int offset);
    [[nodiscard]] StableRow viewportTop() const { return {pushed_ - scrollOffset_}; }
    // Scrolls so that `row` is in view, centred when it was not.
    void revealRow(StableRow row);

    [[nodiscard]] const CursorState& cursor() const { return cursor_; }
    [[nodiscard]] const ScreenModes& modes() const { return modes_; }

    // Moves the damage since the last take into `out`.
    void takeDamage(ScreenDamage& out);
    [[nodiscard]] bool hasDamage() const { return damage_.any; }

private:
    struct Callbacks;
    friend struct Callbacks;
    struct VTermDeleter {
        void operator()(VTerm* vt) const;
    };

    [[nodiscard]] LineRing<Line>& active() { return modes_.altScreen ? alternate_ : primary_; }
    [[nodiscard]] const LineRing<Line>& active() const { return modes_.altScreen ? alternate_ : primary_; }
    [[nodiscard]] Style erasePen() const;
    // The cells of a screen row, or null outside the screen. Glyphs come
    // in runs along a row, so the row's cells are remembered until a
    // callback that may move or reallocate lines forgets them.
    Cell* rowCells(int row) {
        if (row != cachedRow_) {
            if (row < 0 || row >= rows_) return nullptr;
            cachedRow_ = row;
            cachedCells_ = active()[static_cast<std::size_t>(row)].cells.data();
        }
        assert(cachedCells_ == active()[static_cast<std::size_t>(row)].cells.data());
        return cachedCells_;
    }
    void forgetRowCells() { cachedRow_ = -1; }
    void markRow(int row) {
        // Glyphs and cursor moves mark the same row again and again.
        if (damage_.all || row == lastMarkedRow_ || row < 0 || row >= rows_) return;
        damage_.rows[static_cast<std::size_t>(row)] = true;
        damage_.any = true;
        lastMarkedRow_ = row;
    }
    void markAll();
    // Any glyph: wide, with combining marks, or over half a wide character.
    void putGlyph(const std::uint32_t* chars, int width, int row, int col);
    void blankCells(Line& line, int from, int to);
    void clearWideAt(Line& line, int col);
    // Returns the column from which the line holds only never-written cells.
    int pushToScrollback(const Line& line);
    // Blanks a line in the erase pen; its cells from pristineFrom on were
    // never written.
    void clearLine(Line& line, int pristineFrom);
    void scrollLines(int top, int bottom, int down);
    void moveCells(int top, int bottom, int left, int right, int down, int rightward);
    void copyRect(int destTop, int destLeft, int srcTop, int srcLeft, int height, int width);
    void resizeLines(int rows, int cols, int& cursorRowDelta);
    [[nodiscard]] std::string captureOutput(const std::function<void()>& produce);
    void write(std::string_view bytes);
    void repeatLastGlyph(long count);

    std::unique_ptr<VTerm, VTermDeleter> vt_;
    VTermState* state_ = nullptr;
    int rows_;
    int cols_;
    LineRing<Line> primary_;
    LineRing<Line> alternate_;
    LineRing<CompactLine> scrollback_;
    // Every line ever pushed into scroll-back: the StableRow of screen row 0.
    std::int64_t pushed_ = 0;
    int scrollOffset_ = 0;
    // The pen as the cell a narrow glyph leaves: drawing copies it whole.
    Cell penCell_;
    // The last glyph drawn, for REP; width 0 when there is none to repeat.
    // One word, written with every glyph; its marks only when it has some.
    struct LastGlyph {
        char32_t ch = 0;
        std::int16_t width = 0;
        bool marked = false;
    };
    LastGlyph lastGlyph_;
    std::u32string lastGlyphMarks_;
    CursorState cursor_;
    ScreenModes modes_;
    ScreenDamage damage_;
    int lastMarkedRow_ = -1;
    int cachedRow_ = -1;
    Cell* cachedCells_ = nullptr;
    std::vector<ScreenEvent> events_;
    SequenceCarry carry_;
    std::function<void(std::string_view)> replySink_;
    // Set while input functions run: libvterm's output then is input for the
    // program, not a reply.
    std::string* capture_ = nullptr;
};

}  // namespace orvane::terminal
