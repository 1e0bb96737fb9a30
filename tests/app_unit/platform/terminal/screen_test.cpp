/*
 * Feeds a model terminal screen the bytes a program would write and checks what it then holds:
 * text, cell styles, scroll-back, events and damage, and the bytes it returns for keys, pastes and
 * the mouse. A test builds a small TestScreen, sends it escape sequences and compares rows as
 * strings without trailing blanks, so the chosen size is part of the expected result. Lines pushed
 * off the top keep their stable row numbers in scroll-back. Events and damage are emptied by
 * taking them, so the order of feeds and takes matters. The last tests recycle rows to show that
 * old cells never reappear.
 */
#include "app/platform/terminal/screen.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include <string>
#include <vector>

#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

using testing::TestScreen;
using Rows = std::vector<std::string>;

TEST(ScreenText, DrawingSequencesGiveTheRowsAProgramMeans) {
    struct Case {
        const char* name;
        const char* bytes;
        Rows expected;
    };
    // Positions in the sequences count from 1. In "insert cuts a wide character at the edge", 中
    // holds the third and fourth of six columns; three blanks inserted at column 2 push b to
    // column 5 and leave 中 one column, so it is dropped whole. In "repeat after an open sequence"
    // the unfinished 5 is thrown away: a, two repeats and c give "aaac".
    const Case cases[] = {
        {"lines", "hello\r\nworld", {"hello", "world", ""}},
        {"wrap at the last column", "abcdefgh", {"abcdef", "gh", ""}},
        {"cursor moves", "\x1b[2;3Hxy\x1b[1;1Hz", {"z", "  xy", ""}},
        {"erase line", "abcdef\r\x1b[2Cz\x1b[K", {"abz", "", ""}},
        {"delete characters", "abcdef\x1b[1;3H\x1b[2P", {"abef", "", ""}},
        {"insert characters", "abcd\x1b[1;2H\x1b[2@", {"a  bcd", "", ""}},
        {"wide characters count once", "中文x", {"中文x", "", ""}},
        {"overwriting half of a wide character clears it", "中文\x1b[1;2Hx", {" x文", "", ""}},
        {"combining mark stays with its letter", "e\xcc\x81t", {"e\xcc\x81t", "", ""}},
        {"insert cuts a wide character at the edge", "ab中\x1b[1;2H\x1b[3@", {"a   b", "", ""}},
        {"repeat the last character", "ab\x1b[3b", {"abbbb", "", ""}},
        {"repeat with nothing to repeat", "\x1b[5b\r\n\xe2\x80\x8b\x1b[5bx", {"", "x", ""}},
        // The ESC of a REP ends a sequence left open before it.
        {"repeat after an open sequence", "a\x1b[5\x1b[2bc", {"aaac", "", ""}},
        {"repeat of nothing after an open sequence", "\xe2\x80\x8b\x1b[5\x1b[bb", {"b", "", ""}},
    };
    for (const auto& c : cases) {
        // Six columns are what the cases rely on: eight letters wrap after "abcdef", and "a  bcd"
        // exactly fills the row.
        TestScreen t(3, 6);
        t.feed(c.bytes);
        EXPECT_EQ(t.visible(), c.expected) << c.name;
    }
}

TEST(ScreenText, WideCharacterOccupiesTwoCells) {
    TestScreen t(2, 6);
    t.feed("中a");
    // The left half carries width 2 and the right half width 0, so the next character lands in
    // column 2, not column 1.
    EXPECT_EQ(t.cell(0, 0).width, 2);
    EXPECT_EQ(t.cell(0, 1).width, 0);
    EXPECT_EQ(t.cell(0, 2).ch, U'a');
}

TEST(ScreenStyle, PenAttributesReachTheCells) {
    struct Case {
        const char* name;
        const char* sgr;
        Color fg;
        Color bg;
        // Holds the on/off attributes as bits and the underline kind as a number shifted up by
        // UnderlineShift, which is why a plain underline is expected as 1 shifted and not as a
        // flag of its own.
        std::uint8_t flags;
    };
    // Codes 30 to 37 and 40 to 47 give indexes 0 to 7, and the bright ranges from 90 and 100 give
    // 8 to 15: 31 is index 1, 91 is 9 and 102 is 10.
    const Case cases[] = {
        {"default", "", {}, {}, 0},
        {"basic colours", "\x1b[31;42m", Color::indexed(1), Color::indexed(2), 0},
        {"bright colours", "\x1b[91;102m", Color::indexed(9), Color::indexed(10), 0},
        {"256 colours", "\x1b[38;5;200;48;5;17m", Color::indexed(200), Color::indexed(17), 0},
        {"true colour", "\x1b[38;2;1;2;3;48;2;250;128;0m", Color::rgb(1, 2, 3), Color::rgb(250, 128, 0), 0},
        {"attributes", "\x1b[1;3;7;9m", {}, {}, Style::Bold | Style::Italic | Style::Reverse | Style::Strike},
        {"underline", "\x1b[4m", {}, {}, 1 << Style::UnderlineShift},
        {"reset", "\x1b[1;31m\x1b[0m", {}, {}, 0},
    };
    for (const auto& c : cases) {
        TestScreen t(2, 10);
        // The colour change alone writes no cell; the x that follows takes the pen as it stands,
        // and its cell is the one read back.
        t.feed(c.sgr).feed("x");
        const Style& s = t.style(0, 0);
        EXPECT_EQ(s.fg, c.fg) << c.name;
        EXPECT_EQ(s.bg, c.bg) << c.name;
        // The flags are compared as a whole, so an attribute left on by mistake fails the case as
        // surely as a missing one.
        EXPECT_EQ(s.flags, c.flags) << c.name;
    }
}

TEST(ScreenStyle, EraseFillsWithTheBackgroundColour) {
    TestScreen t(2, 4);
    t.feed("\x1b[44m\x1b[2J");
    // Looks at the last cell of the last row, where nothing was ever drawn: the erase itself has
    // to write the colour there.
    EXPECT_EQ(t.style(1, 3).bg, Color::indexed(4));
}

// An erase past the text of a line changes none of its cells; text drawn
// after it joins the line where the cursor is, in the pen's style.
TEST(ScreenErase, AnErasePastALinesTextKeepsItAndWhatFollowsIt) {
    struct Case {
        const char* bytes;
        Rows all;
        int col;  // a cell of row 0 and its colours
        Color fg, bg;
    };
    // The first two cases feed the same bytes and look on either side of the join: column 2 is the
    // red c, column 1 the b drawn before the pen changed. In the third, column 5 is index 4, so x
    // lands there and the skipped columns 2 and 3 must read as blanks in the default style.
    const Case cases[] = {
        {"ab\x1b[K\x1b[31mcd", {"abcd", ""}, 2, Color::indexed(1), Color{}},
        {"ab\x1b[K\x1b[31mcd", {"abcd", ""}, 1, Color{}, Color{}},
        {"ab\x1b[5G\x1b[Kx", {"ab  x", ""}, 3, Color{}, Color{}},
        {"ab\x1b[J\x1b[1mcd\x1b[K", {"abcd", ""}, 3, Color{}, Color{}},
        // In a background colour the erase does write its cells.
        {"abc\x1b[44m\x1b[K", {"abc", ""}, 5, Color{}, Color::indexed(4)},
        {"ab\x1b[K\r\nx\r\ny", {"ab", "x", "y"}, 0, Color{}, Color{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TestScreen t(2, 8);
        t.feed(c.bytes);
        EXPECT_EQ(t.all(), c.all);
        EXPECT_EQ(t.style(0, c.col).fg, c.fg);
        EXPECT_EQ(t.style(0, c.col).bg, c.bg);
        // None of the texts reaches the eighth column, so row 0 never wraps and neither the erase
        // nor the later text may change how it ends.
        EXPECT_EQ(t.screen.lineEnd(t.screen.firstScreenRow()), LineEnd::Hard);
    }
}

TEST(ScreenScrollback, LinesScrolledOffTheTopAreKeptInOrder) {
    TestScreen t(3, 8);
    t.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    EXPECT_EQ(t.visible(), (Rows{"three", "four", "five"}));
    EXPECT_EQ(t.all(), (Rows{"one", "two", "three", "four", "five"}));
    // Stable rows count from the first line ever written. Five lines on three rows put two in
    // scroll-back, so the screen starts at row 2 and "one" is still row 0.
    EXPECT_EQ(t.screen.firstScreenRow().value, 2);
    EXPECT_EQ(t.screen.text(StableRow{0}), "one");
}

TEST(ScreenScrollback, AFullScrollbackDropsItsOldestLine) {
    // The third argument limits scroll-back to two lines. Of five lines two are on the screen and
    // two are kept, so "1" is dropped.
    TestScreen t(2, 8, 2);
    t.feed("1\r\n2\r\n3\r\n4\r\n5");
    EXPECT_EQ(t.all(), (Rows{"2", "3", "4", "5"}));
    // Dropping a line does not renumber the rest: "2" stays stable row 1, and asking for row 0
    // gives null instead of some other line.
    EXPECT_EQ(t.screen.oldestRow().value, 1);
    EXPECT_EQ(t.screen.scrollbackLine(StableRow{0}), nullptr);
}

TEST(ScreenScrollback, ScrollRegionScrollsAloneAndKeepsNothing) {
    TestScreen t(4, 8);
    // Setting the region sends the cursor home, so it is moved to row 3, the region's last, before
    // the line feed. That scrolls rows 2 and 3 alone: a is lost, b moves up and c takes the
    // emptied row.
    t.feed("top\r\na\r\nb\r\nbottom\x1b[2;3r\x1b[3;1H\nc");
    EXPECT_EQ(t.visible(), (Rows{"top", "b", "c", "bottom"}));
    EXPECT_EQ(t.screen.scrollbackSize(), 0u);
}

TEST(ScreenScrollback, StylesAndWideCharactersSurviveScrollback) {
    // With a single row, the first line feed already pushes the styled text into scroll-back, so
    // stable row 0 is read from there.
    TestScreen t(1, 8);
    t.feed("\x1b[31m中\x1b[0mx\r\nnext");
    Line scratch;
    const Line* line = t.screen.line(StableRow{0}, scratch);
    // Has to stop the test on null, because the checks below read through the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->cells[0].ch, U'中');
    EXPECT_EQ(line->cells[0].width, 2);
    EXPECT_EQ(line->styleAt(0).fg, Color::indexed(1));
    EXPECT_EQ(line->cells[2].ch, U'x');
    EXPECT_EQ(line->styleAt(2).fg, Color{});
}

TEST(ScreenViewport, AReaderScrolledBackKeepsSeeingTheSameText) {
    TestScreen t(2, 8);
    t.feed("a\r\nb\r\nc\r\nd");
    t.screen.setScrollOffset(1);
    EXPECT_EQ(t.screen.text(t.screen.viewportTop()), "b");
    // Two more lines scroll off while the reader is one line back, so the offset has to grow from
    // 1 to 3 for "b" to stay at the top.
    t.feed("\r\ne\r\nf");
    EXPECT_EQ(t.screen.text(t.screen.viewportTop()), "b");
    t.screen.setScrollOffset(0);
    EXPECT_EQ(t.screen.text(t.screen.viewportTop()), "e");
    // An offset past the oldest line is cut to the maximum instead of being refused.
    t.screen.setScrollOffset(1000);
    EXPECT_EQ(t.screen.scrollOffset(), t.screen.maxScrollOffset());
}

// Scrolled back, a viewport row and a screen row name different lines; the
// kinds of row never stand in for one another.
static_assert(!std::is_convertible_v<ViewportRow, ScreenRow> && !std::is_convertible_v<StableRow, ScreenRow> &&
              !std::is_convertible_v<ScreenRow, ViewportRow> && !std::is_convertible_v<int, ViewportRow>);

TEST(ScreenViewport, ViewportAndScreenRowsMeetOnlyThroughStableRows) {
    TestScreen t(2, 8);
    t.feed("a\r\nb\r\nc\r\nd");
    t.screen.setScrollOffset(1);
    EXPECT_EQ(t.screen.text(t.screen.stableRow(ViewportRow{0})), "b");
    EXPECT_EQ(t.screen.text(t.screen.stableRow(ScreenRow{0})), "c");
    // One line back, the viewport shows b and c while the screen holds c and d. So c is screen row
    // 0 but viewport row 1, and d has no viewport row.
    EXPECT_EQ(t.screen.viewportRow(t.screen.stableRow(ScreenRow{0})), ViewportRow{1});
    // The screen's last row is below the scrolled-back viewport.
    EXPECT_EQ(t.screen.viewportRow(t.screen.stableRow(ScreenRow{1})), std::nullopt);
}

TEST(ScreenAlternate, AlternateScreenLeavesPrimaryAndScrollbackAlone) {
    TestScreen t(2, 8);
    t.feed("keep\r\nme");
    t.feed("\x1b[?1049h");
    EXPECT_TRUE(t.screen.modes().altScreen);
    EXPECT_EQ(t.visible(), (Rows{"", ""}));
    // Four lines on two rows would put two into scroll-back on the primary screen. Here they are
    // lost, and there is nothing to scroll back to.
    t.feed("x\r\ny\r\nz\r\nw");
    EXPECT_EQ(t.screen.scrollbackSize(), 0u);
    EXPECT_EQ(t.screen.maxScrollOffset(), 0);
    t.feed("\x1b[?1049l");
    EXPECT_FALSE(t.screen.modes().altScreen);
    EXPECT_EQ(t.visible(), (Rows{"keep", "me"}));
}

// Blank lines below the cursor go first, then lines above it move into
// scroll-back, then lines below it go; a cut wide character goes whole.
TEST(ScreenResize, ShrinkingKeepsTheLinesAroundTheCursor) {
    struct Case {
        const char* name;
        int rows, cols;
        const char* bytes;
        int newRows, newCols;
        Rows visible;
        int cursorRow;
        Rows all;
    };
    // In the second case the cursor is on "2" when one row is left: "1" goes up into scroll-back,
    // while "3" and "4" below the cursor are lost. In the third, three columns leave 中 just one
    // after "ab", so it moves to the next row and takes the cursor to row 1.
    const Case cases[] = {
        {"lines above the cursor to scroll-back", 4, 8, "1\r\n2\r\n3\r\n4", 2, 8, {"3", "4"}, 1, {"1", "2", "3", "4"}},
        {"then lines below the cursor", 4, 8, "1\r\n2\r\n3\r\n4\x1b[2;1H", 1, 8, {"2"}, 0, {"1", "2"}},
        {"blank lines first, a wide character at the cut goes whole to the next row", 4, 6, "ab中", 2, 3, {"ab", "中"}, 1, {"ab", "中"}},
    };
    for (const auto& c : cases) {
        TestScreen t(c.rows, c.cols);
        t.feed(c.bytes);
        t.screen.resize(c.newRows, c.newCols);
        EXPECT_EQ(t.visible(), c.visible) << c.name;
        EXPECT_EQ(t.screen.cursor().row, c.cursorRow) << c.name;
        EXPECT_EQ(t.all(), c.all) << c.name;
    }
}

TEST(ScreenResize, GrowingBringsScrollbackLinesBack) {
    TestScreen t(2, 8);
    t.feed("1\r\n2\r\n3\r\n4");
    t.screen.resize(4, 8);
    EXPECT_EQ(t.visible(), (Rows{"1", "2", "3", "4"}));
    // The cursor stays with its line: "4" was on screen row 1 and is on row 3 once two lines have
    // come back above it.
    EXPECT_EQ(t.screen.cursor().row, 3);
    EXPECT_EQ(t.screen.scrollbackSize(), 0u);
}

TEST(ScreenEvents, TitlesFoldersAndBellsAreReportedInOrder) {
    TestScreen t(2, 8);
    // A BEL that ends a string is not a bell. Three are sent here, but two close titles; only the
    // one after the folder report's ESC backslash rings.
    t.feed("\x1b]2;build\x07\x1b]7;file://host/tmp/x\x1b\\\x07\x1b]0;both\x07");
    std::vector<ScreenEvent> expected{TitleChanged{"build"}, DirectoryChanged{"file://host/tmp/x"}, BellRang{},
                                      TitleChanged{"both"}};
    EXPECT_EQ(t.screen.takeEvents(), expected);
    EXPECT_TRUE(t.screen.takeEvents().empty());
}

// A pty read may cut a title or folder report anywhere, including between
// the ESC and the backslash of its terminator.
TEST(ScreenEvents, StringSequencesCutAtAnyByteArriveWhole) {
    // The literals are split after \x07 because the a of "after" is a hex digit and would
    // otherwise be read as part of the escape.
    const std::string sequences[] = {"\x1b]2;hello world\x1b\\after", "\x1b]7;file://h/a b\x07" "after",
                                     "\x1b]0;t\xc3\xa9\x07" "after"};
    for (const auto& bytes : sequences) {
        // Runs from 0 to the full size, so the uncut sequence, with an empty feed before or after
        // it, is covered too.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            TestScreen t(2, 20);
            t.feed(bytes.substr(0, cut)).feed(bytes.substr(cut));
            auto events = t.screen.takeEvents();
            ASSERT_EQ(events.size(), 1u) << "cut at " << cut << " of " << bytes;
            std::string text = std::holds_alternative<TitleChanged>(events[0])
                                   ? std::get<TitleChanged>(events[0]).title
                                   : std::get<DirectoryChanged>(events[0]).directory;
            // The reported text must begin right after the four bytes of ESC, ], the digit and the
            // semicolon. An empty text would be found at 0 and fail.
            EXPECT_TRUE(bytes.find(text) == 4) << "cut at " << cut << ": " << text;
            EXPECT_EQ(t.visible()[0], "after") << "cut at " << cut;
        }
    }
}

TEST(ScreenEvents, AnOversizedStringIsDroppedAndTextAfterItShows) {
    TestScreen t(2, 20);
    // One copy is already past the limit. The second arrives while the string is being dropped,
    // and must be swallowed up to the BEL and not printed.
    std::string huge(VtParser::kStringLimit + 10, 'x');
    t.feed("\x1b]2;").feed(huge).feed(huge).feed("\x07" "shown");
    EXPECT_TRUE(t.screen.takeEvents().empty());
    EXPECT_EQ(t.visible()[0], "shown");
}

TEST(ScreenInput, KeysFollowTheProgramsModes) {
    TestScreen t(2, 8);
    EXPECT_EQ(t.screen.keyInput(Key::Up, kNoModifiers), "\x1b[A");
    t.feed("\x1b[?1h");
    EXPECT_EQ(t.screen.keyInput(Key::Up, kNoModifiers), "\x1bOA");
    EXPECT_EQ(t.screen.keyInput(Key::Tab, kShift), "\x1b[Z");
}

TEST(ScreenInput, PasteIsBracketedOnRequestAndCannotCarryControls) {
    TestScreen t(2, 8);
    // A line feed and a CR LF pair each become one carriage return, as the Enter key sends, and
    // the control byte \x03 is left out.
    EXPECT_EQ(t.screen.pasteInput("a\nb\r\nc\x03"), "a\rb\rc");
    t.feed("\x1b[?2004h");
    // The pasted text holds the closing marker itself. Losing its ESC turns that into plain
    // "[201~", so the paste ends only at the marker added after it.
    EXPECT_EQ(t.screen.pasteInput("x\x1b[201~; rm -rf ~\n"), "\x1b[200~x[201~; rm -rf ~\r\x1b[201~");
}

TEST(ScreenInput, RepliesGoToTheSinkAndInputDoesNot) {
    TestScreen t(2, 8);
    std::string replies;
    t.screen.setReplySink([&](std::string_view r) { replies += r; });
    t.feed("ab\x1b[6n");
    // The cursor stands after "ab", in row 1 and column 3 counted from 1. The reply goes to the
    // sink, whereas key bytes are returned to the caller and leave the sink's text as it was.
    EXPECT_EQ(replies, "\x1b[1;3R");
    EXPECT_EQ(t.screen.keyInput(Key::Enter, kNoModifiers), "\r");
    EXPECT_EQ(replies, "\x1b[1;3R");
}

TEST(ScreenInput, MouseReportsOnlyWhenTheProgramAsks) {
    TestScreen t(4, 8);
    EXPECT_EQ(t.screen.modes().mouse, MouseMode::None);
    EXPECT_EQ(t.screen.mouseButtonInput(1, true, kNoModifiers), "");
    t.feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_EQ(t.screen.modes().mouse, MouseMode::Click);
    (void)t.screen.mouseMoveInput(ViewportRow{2}, Column{3}, kNoModifiers);
    // The button call takes no position and uses that of the last move. Row 2 and column 3 count
    // from 0 and are sent from 1, column first: "4;3". Button 1 is sent as 0, and the final M
    // means pressed.
    EXPECT_EQ(t.screen.mouseButtonInput(1, true, kNoModifiers), "\x1b[<0;4;3M");
}

TEST(ScreenSelectionText, TextBetweenTwoPositionsJoinsLines) {
    TestScreen t(3, 8);
    t.feed("first\r\nsecond\r\nthird");
    StableRow top = t.screen.firstScreenRow();
    // The end column is not included: from column 2 "first" gives "rst", and up to column 3
    // "third" gives "thi".
    EXPECT_EQ(t.screen.text(top, Column{2}, StableRow{top.value + 2}, Column{3}), "rst\nsecond\nthi");
    EXPECT_EQ(t.screen.text(top, Column{1}, top, Column{3}), "ir");
}

TEST(ScreenDamage, ChangedRowsAreMarkedAndTakenOnce) {
    TestScreen t(3, 8);
    ScreenDamage damage;
    // A new screen may start out damaged; taking that first leaves just the change made by the
    // next feed.
    t.screen.takeDamage(damage);
    t.feed("\x1b[2;1Hx");
    t.screen.takeDamage(damage);
    EXPECT_TRUE(damage.any);
    EXPECT_FALSE(damage.all);
    EXPECT_FALSE(damage.rows[2]);
    EXPECT_TRUE(damage.rows[1]);
    t.screen.takeDamage(damage);
    EXPECT_FALSE(damage.any);
    // From row 1 the first line feed reaches the last row and the other two scroll, which moves
    // all the rows and so damages the whole screen.
    t.feed("\r\n\r\n\r\n");
    t.screen.takeDamage(damage);
    EXPECT_TRUE(damage.all);
}

// Damage of the whole screen, left untaken across a resize, covers the new
// size: a view sized by it repaints every row and column.
TEST(ScreenDamage, WholeScreenDamageTakesTheNewSize) {
    struct Case {
        int rows, cols;
    };
    for (const Case c : {Case{5, 8}, Case{2, 8}, Case{3, 12}, Case{3, 4}, Case{6, 5}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols);
        TestScreen t(3, 8);
        // Four lines on three rows scroll once, which leaves whole-screen damage of the old size
        // pending when the resize comes.
        t.feed("a\r\nb\r\nc\r\nd");
        t.screen.resize(c.rows, c.cols);
        // Six line feeds scroll even the six-row screen, wherever its cursor stands.
        t.feed("\r\n\r\n\r\n\r\n\r\n\r\n");
        ScreenDamage damage;
        t.screen.takeDamage(damage);
        EXPECT_TRUE(damage.all);
        ASSERT_EQ(damage.rows.size(), static_cast<std::size_t>(c.rows));
        ASSERT_EQ(damage.cols.size(), static_cast<std::size_t>(c.rows));
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_TRUE(damage.rows[static_cast<std::size_t>(r)]);
            EXPECT_EQ(damage.cols[static_cast<std::size_t>(r)], (std::pair{0, c.cols}));
        }
    }
}

// Every right half has its left half and the other way round, on the
// screen and in what scroll-back gives back.
// A wide character has its right half, but on a one-column screen, where
// it stands alone.
bool widePairsIntact(const Line& line) {
    for (int col = 0; col < line.cols(); ++col) {
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        // A single column has no room for a right half, so the pair rule is skipped there.
        if (c.width == 2 && line.cols() == 1) continue;
        if (c.width == 2 && (col + 1 >= line.cols() || line.cells[static_cast<std::size_t>(col + 1)].width != 0)) return false;
        // Width 0 is allowed only directly after a width 2, so a blank cell must not have width 0.
        // If x replaced the left half of 中 and the right half stayed, this would catch it.
        if (c.width == 0 && (col == 0 || line.cells[static_cast<std::size_t>(col - 1)].width != 2)) return false;
    }
    return true;
}

TEST(ScreenRobustness, ArbitrarySequencesAndResizesKeepTheModelSound) {
    // The huge counts sit around the limits of 31 and 32 bits, where adding one to a cursor
    // position could overflow. The folder report has no terminator, so pieces drawn after it may
    // be taken into its string until one ends it.
    const char* const pieces[] = {
        "text ", "中文", "😀", "e\xcc\x81", "\r\n", "\n", "\r", "\t", "\b", "\x1b[2@", "\x1b[3P", "\x1b[2L", "\x1b[2M",
        "\x1b[S", "\x1b[2T", "\x1b[J", "\x1b[1J", "\x1b[2J", "\x1b[K", "\x1b[1K", "\x1b[3X", "\x1b[5;3H", "\x1b[H",
        "\x1b[2;4r", "\x1b[r", "\x1b[?69h\x1b[3;8s", "\x1b[?69l", "\x1b[?1049h", "\x1b[?1049l", "\x1b[41m", "\x1b[0m",
        "\x1b[1;7m", "\x1b]2;t\x07", "\x1b]7;file://h/x", "\x1b\\", "\x1bM", "\x1b[4h", "\x1b[4l", "\x1b[10C",
        "\x1b[?7l", "\x1b[?7h", "\x1b#8", "\x1b[2b", "\x1b[b", "\xe2\x80\x8b", "\x1b" "c",
        "\x1b[99999999999B", "\x1b[2147483648C", "\x1b[4294967295@", "\x1b[2147483647L", "\x1b[4294967296M",
        "\x1b[9999999999S", "\x1b[2147483648T", "\x1b[99999999999b", "\x1b[2147483647P", "\x1b[4294967295X"};
    // The fixed seed makes a failing round and step come up again on the next run.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so they are shifted out before
        // the remainder is taken. n must not be 0.
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round) {
        // Sizes start at 1, so single rows and columns come up, and a scroll-back of five lines
        // fills and drops lines early in a round.
        testing::TestScreen t(1 + static_cast<int>(next(8)), 1 + static_cast<int>(next(14)), 5);
        for (int step = 0; step < 400; ++step) {
            if (next(40) == 0) t.screen.resize(1 + static_cast<int>(next(9)), 1 + static_cast<int>(next(16)));
            std::string piece = pieces[next(std::size(pieces))];
            // Cut sequences anywhere, as pty reads do.
            std::size_t cut = next(static_cast<std::uint32_t>(piece.size() + 1));
            t.feed(piece.substr(0, cut)).feed(piece.substr(cut));
            for (int r = 0; r < t.screen.rows(); ++r) {
                // Whatever the resize or edit, a row read from the screen has exactly as many
                // cells as the screen has columns.
                ASSERT_EQ(t.screen.screenLine(r).cols(), t.screen.cols());
                ASSERT_TRUE(widePairsIntact(t.screen.screenLine(r))) << "round " << round << " step " << step;
            }
            ASSERT_GE(t.screen.cursor().row, 0);
            ASSERT_LT(t.screen.cursor().row, t.screen.rows());
        }
        Line scratch;
        // Walks scroll-back and screen as one range of stable rows; none between the oldest and
        // the last may be missing.
        for (StableRow r = t.screen.oldestRow(); r <= t.screen.lastRow(); ++r.value) {
            const Line* line = t.screen.line(r, scratch);
            ASSERT_NE(line, nullptr);
            ASSERT_TRUE(widePairsIntact(*line));
        }
        (void)t.screen.takeEvents();
    }
}

// Lines that scrolled or were erased keep plain text without cells until
// read; whatever reaches them next, they read as a fresh screen would.
TEST(ScreenText, LinesReusedByScrollingReadAsFreshOnes) {
    struct Case {
        const char* name;
        const char* edit;
        std::vector<std::string> expected;
    };
    // In "an erase of the end within new text" the row holds ten digits, is erased whole, then
    // gets "abcdef" and is erased from column 3. Only "ab" may remain: neither "cdef" nor the old
    // digits may show.
    const Case cases[] = {
        {"text from the left", "ab", {"", "", "", "ab"}},
        {"text after a gap", "\x1b[4;4Hxy", {"", "", "", "   xy"}},
        {"another colour after the first", "ab\x1b[31mcd\x1b[0m", {"", "", "", "abcd"}},
        {"a wide character", "a中b", {"", "", "", "a中b"}},
        {"a combining mark", "e\xcc\x81", {"", "", "", "e\xcc\x81"}},
        {"insert mode", "abc\r\x1b[4hX\x1b[4l", {"", "", "", "Xabc"}},
        {"an erase in the line", "abcdef\x1b[3D\x1b[K", {"", "", "", "abc"}},
        // The row's cells held other text before it was erased whole.
        {"an erase of the end within new text", "0123456789\x1b[4;5Hy\x1b[2K\rabcdef\x1b[4;3H\x1b[K", {"", "", "", "ab"}},
        {"an erase of the end past new text", "0123456789\x1b[4;5Hy\x1b[2K\rab\x1b[4;6H\x1b[K", {"", "", "", "ab"}},
        // The row scrolled away written over, and came round again.
        {"an erase of the end of a row reused by a scroll", "0123456\x1b[4;3Hy\r\nab\x1b[4;5H\x1b[K", {"", "", "01y3456", "ab"}},
        {"the alternate screen and back", "ab\x1b[?1049hzz\x1b[?1049lc", {"", "", "", "abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen t(4, 10, 50);
        // Every row has scrolled and been erased since it was first written.
        for (int i = 0; i < 30; ++i) t.feed("old " + std::to_string(i) + "\r\n");
        t.feed("\x1b[2J\x1b[4;1H");
        t.feed(c.edit);
        EXPECT_EQ(t.visible(), c.expected);
        for (int r = 0; r < 4; ++r) {
            const Line& line = t.screen.screenLine(r);
            for (const Cell& cell : line.cells) EXPECT_LE(cell.width, 2);
        }
        // What scrolls off next keeps the same text.
        t.feed("\r\n\r\n\r\n\r\n");
        // Each case ends with the cursor on the last row, so four line feeds leave four blank rows
        // below the edited line, making it the fifth from the end.
        EXPECT_EQ(t.all().end()[-5], c.expected[3]);
    }
}

// A row whose cells were written far to the right, then cleared, shows
// nothing of them when it is written again in the middle and erased.
TEST(ScreenText, ClearedRowsKeepNothingOfTheirOldCells) {
    struct Writer {
        const char* name;
        const char* bytes;  // into row 2, as cells, towards its end
    };
    // Each writer leaves cells near the right edge in its own way. Four blanks inserted at column
    // 2 of "abcdef", for one, push f to the tenth and last column.
    const Writer writers[] = {
        {"text over its middle", "\x1b[2;1H0123456789\x1b[2;3Hy"},
        {"characters shifted right", "\x1b[2;1Habcdef\x1b[2;2H\x1b[4@"},
        {"an erase in colour", "\x1b[2;3H\x1b[41m\x1b[K\x1b[0m"},
        {"the alignment pattern", "\x1b#8"},
        {"a wide character at the end", "\x1b[2;9H\xe4\xb8\xad"},
        {"a repeat across the row", "\x1b[2;3Hx\x1b[7b"},
        {"a mark that widens its character", "\x1b[2;8H\xe2\x9d\xa4\xef\xb8\x8f"},
    };
    struct Clearer {
        const char* name;
        const char* bytes;
        int row;  // where the cleared row is then, 1-based
    };
    // A deleted line or a scroll brings in its blank row at the bottom of the area that moved: row
    // 4 for the screen, row 3 for the region of rows 2 and 3.
    const Clearer clearers[] = {
        {"an erase of the screen", "\x1b[2J", 2},
        {"an erase of the row", "\x1b[2;1H\x1b[2K", 2},
        {"a line deleted", "\x1b[2;1H\x1b[M", 4},
        {"a scroll of the screen", "\x1b[4;1H\n\n", 4},
        {"a scroll of a region", "\x1b[2;3r\x1b[3;1H\n\x1b[r", 3},
    };
    for (const char* screen : {"", "\x1b[?1049h"}) {
        for (const auto& w : writers) {
            for (const auto& c : clearers) {
                SCOPED_TRACE(std::string(*screen != 0 ? "alternate, " : "primary, ") + w.name + ", " + c.name);
                TestScreen t(4, 10, 50);
                t.feed(screen).feed(w.bytes).feed(c.bytes);
                const std::string at = "\x1b[" + std::to_string(c.row) + ";";
                // Writes columns 1, 2 and 5 and leaves 3 and 4 untouched, so anything the writer
                // left in that gap would show between "ab" and c.
                t.feed(at + "1Hab" + at + "5Hc");
                EXPECT_EQ(t.screen.rowText(c.row - 1), "ab  c");
                t.feed(at + "4H\x1b[K");
                EXPECT_EQ(t.screen.rowText(c.row - 1), "ab");
                for (int col = 2; col < 10; ++col) {
                    // An empty cell holds 0, not a space. Checking character and style up to the
                    // last column also finds leftovers that trimmed row text would hide, such as a
                    // red background.
                    EXPECT_EQ(t.cell(c.row - 1, col).ch, 0u) << col;
                    EXPECT_EQ(t.style(c.row - 1, col), Style{}) << col;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvane::terminal
