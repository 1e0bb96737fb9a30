// The terminal state: each shape of output that once crashed, froze or
// drew wrongly, fed whole and cut into reads every way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/screen_search.hpp"
#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

using testing::checkEverySplit;
using testing::expectVisible;
using testing::TestScreen;
using Rows = std::vector<std::string>;

// Each case runs on a blank screen of four rows and six columns. expectVisible replays the bytes
// whole, in fixed-size reads and, as they are short, in two at each position, so a sequence broken
// in the middle must still draw the same rows.
TEST(TerminalState, CursorEraseAndEditingGiveTheRowsAProgramMeans) {
    struct Case {
        const char* name;
        const char* bytes;
        // One entry for each of the four rows. Trailing blanks are cut before the comparison, so
        // an untouched row is an empty string, and erased cells at the end of a row look the same
        // as cells never written.
        Rows expected;
    };
    // Positions in sequences count from 1. In the cursor moves case, 3;4H puts x in the fourth
    // column of row 3, A and 2D lead to y and z on row 2, B returns to row 3 for w, and 10C stops
    // at the sixth column, where v lands. A hex escape swallows any hex digits after it, so
    // literals such as "\x1b" "Db" are cut in two before the D.
    const Case cases[] = {
        {"pending wrap: the last column is written, the wrap waits", "abcdef\r\n", {"abcdef", "", "", ""}},
        {"pending wrap: the next glyph wraps", "abcdefg", {"abcdef", "g", "", ""}},
        {"pending wrap: CR cancels it", "abcdef\rX", {"Xbcdef", "", "", ""}},
        {"pending wrap: BS moves from the last column", "abcdef\bX", {"abcdXf", "", "", ""}},
        {"no autowrap: the last column is overwritten", "\x1b[?7labcdefgh", {"abcdeh", "", "", ""}},
        {"cursor moves and positions", "\x1b[3;4Hx\x1b[Ay\x1b[2Dz\x1b[Bw\x1b[10Cv", {"", "   zy", "   xwv", ""}},
        {"CHA, VPA, CNL and CPL", "\x1b[3Ga\x1b[3db\x1b[Ec\x1b[2Fd", {"  a", "d", "   b", "c"}},
        {"erase in display, below and above", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[J", {"aaa", "b", "", ""}},
        {"erase above", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[1J", {"", "  b", "ccc", ""}},
        {"erase in line, left and whole", "abcdef\x1b[1;3H\x1b[1K\r\nxyz\x1b[2K", {"   def", "", "", ""}},
        {"erase characters", "abcdef\x1b[1;2H\x1b[3X", {"a   ef", "", "", ""}},
        {"insert mode shifts the line", "abcd\r\x1b[4hXY\x1b[4lZ", {"XYZbcd", "", "", ""}},
        {"insert mode: text as wide as the line shifts all of it out", "abcd\r\x1b[4hXYZUVW", {"XYZUVW", "", "", ""}},
        {"insert and delete lines", "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L", {"1", "", "2", "3"}},
        {"delete lines", "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[2M", {"1", "4", "", ""}},
        {"back tab", "\x1b[1;9H\x1b[Zx", {"x", "", "", ""}},
        {"index and reverse index", "a\x1b" "Db\x1bMc", {"a c", " b", "", ""}},
        {"next line", "a\x1b" "Eb", {"a", "b", "", ""}},
        {"alignment pattern", "\x1b#8", {"EEEEEE", "EEEEEE", "EEEEEE", "EEEEEE"}},
        {"DEC line drawing", "\x1b(0lqk\x1b(Bq\r\n\x1b)0\x0ex\x0fx", {"┌─┐q", "│x", "", ""}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message; the split that failed is added by checkEverySplit,
        // and both are needed to replay it.
        SCOPED_TRACE(c.name);
        expectVisible(4, 6, c.bytes, c.expected);
    }
    // Tab stops: every eighth column, one set with HTS, then all cleared.
    expectVisible(2, 10, "\x1b[3C\x1bH\r\ta\tb\x1b[3g\r\tc", {"   a    bc", ""});
}

// The parameters of r are the first and last row of the region, counted from 1 and both included.
// Rows outside it must stay put while the region scrolls.
TEST(TerminalState, ScrollRegionsAndOriginMode) {
    // The region scrolls alone; origin mode counts from its top and keeps
    // the cursor inside it.
    expectVisible(5, 4, "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\n\nx", {"1", "4", "", "x", "5"});
    // With origin mode on and a region of rows 2 to 3, 1;1H means screen row 2, so a lands there.
    // 9;2H points past the region and is held at its last row, so b lands in column 2 of row 3.
    expectVisible(5, 4, "\x1b[2;3r\x1b[?6h\x1b[1;1Ha\x1b[9;2Hb", {"", "a", " b", "", ""});
    // The delete runs with the cursor inside the region and the insert with it on row 5, below the
    // region. The insert must leave a on row 2, and b must still be written on row 5.
    expectVisible(5, 4, "\x1b[2;4r\x1b[2;1H\x1b[Ma\x1b[5;1H\x1b[Lb", {"", "a", "", "", "b"});
    // The cursor report counts from the region's top as well: the cursor stands on screen row 3,
    // yet the reply says 2;2, the same numbers the program used to put it there.
    checkEverySplit(5, 4, "\x1b[2;3r\x1b[?6h\x1b[2;2H\x1b[6n", [](TestScreen& t) { EXPECT_EQ(t.replies, "\x1b[2;2R"); });
}

// A region left beyond a screen that shrank, then SU or SD: once a crash.
TEST(TerminalState, AScrollRegionIsClampedWhenTheScreenShrinks) {
    // Each entry scrolls or moves in a different way: scroll up, scroll down, line feeds at the
    // bottom, insert and delete line, reverse index. Each gets its own screen, as one sequence
    // could otherwise repair the state for the next.
    for (const char* after : {"\x1b[S", "\x1b[5T", "\x1b[30;1H\n\n\n", "\x1b[L\x1b[M", "\x1bM\x1bM"}) {
        TestScreen t(30, 20);
        t.feed("\x1b[10;28r\x1b[25;1Hbottom");
        // The region was rows 10 to 28, so after this both of its edges lie below the last row, 8.
        // Any scroll that used them unchanged would reach rows that no longer exist.
        t.screen.resize(8, 10);
        // The x forces a write at wherever the sequence left the cursor, so a bad position shows
        // up even if the scroll itself did no harm.
        t.feed(after).feed("x");
        EXPECT_GE(t.screen.cursor().row, 0) << after;
        EXPECT_LT(t.screen.cursor().row, 8) << after;
    }
    TestScreen t(30, 20);
    t.feed("\x1b[10;28r");
    t.screen.resize(8, 10);
    // Drops whatever was answered before, so that the comparison sees just the reply to the next
    // query.
    t.replies.clear();
    // Asks for the current region by DECRQSS. Neither 10 nor 28 fits in eight rows, and the answer
    // must be the whole screen, 1;8, not a region squeezed into one row.
    t.feed("\x1bP$qr\x1b\\");
    EXPECT_EQ(t.replies, "\x1bP1$r1;8r\x1b\\");
}

// A cursor saved on a bigger screen comes back inside the smaller one, so
// what the program prints next shows.
TEST(TerminalState, ASavedCursorIsBroughtBackInsideAScreenThatShrank) {
    // The two ways to save a cursor, ESC 7 and CSI s. They are tested apart, each with its own way
    // to restore.
    for (const char* save : {"\x1b" "7", "\x1b[s"}) {
        TestScreen t(40, 120);
        t.feed("\x1b[38;110H").feed(save);
        t.screen.resize(5, 10);
        // The second byte of the save tells which pair is in use: a 7 is answered with ESC 8,
        // otherwise with CSI u. The X is sent in the same feed and marks the restored position.
        t.feed(save[1] == '7' ? "\x1b" "8X" : "\x1b[uX");
        // Row 38, column 110 is held at the last cell of a screen of five by ten, so nine blanks
        // come before the X.
        EXPECT_EQ(t.screen.rowText(4), "         X") << save;
    }
    TestScreen t(40, 120);
    // Entering ?1049 saves the cursor of the main screen. The resize then happens while the
    // alternate screen is shown, so the saved position must be brought inside on the way back.
    t.feed("\x1b[38;110Hp\x1b[?1049h");
    t.screen.resize(5, 10);
    t.feed("\x1b[?1049lX");
    // The cursor must still be on the last row after the X was printed. The column is left open
    // here; it is enough that the X can be seen on that row.
    EXPECT_EQ(t.screen.cursor().row, 4);
    EXPECT_NE(t.screen.rowText(4).find('X'), std::string::npos);
}

// REP, CSI b, prints the last glyph again. It needs a glyph printed just before it, and its count
// comes from the program, so it must be limited before it drives a loop.
TEST(TerminalState, RepeatIsBoundedAndNeedsAPrintedGraphic) {
    struct Case {
        const char* name;
        std::string bytes;
        Rows expected;
    };
    // The screen is three by six, 18 cells. For the huge count, the a and 18 repeats make 19
    // glyphs: three full rows and one more, so the screen scrolls once and shows six, six and one.
    // After a zero-width character REP prints nothing, though the character itself stays in the
    // text.
    const Case cases[] = {
        {"after ESC and a skipped byte", "a\x1b\xc3\xa9[b", {"a\xc3\xa9[b", "", ""}},
        {"after ESC and an intermediate", "a\x1b([b", {"ab", "", ""}},
        {"before any glyph", "\x1b[5bx", {"x", "", ""}},
        {"after a zero-width character, which stays", "a\xe2\x80\x8b\x1b[5bx", {"a\xe2\x80\x8bx", "", ""}},
        {"a huge count writes one screenful", "a\x1b[999999999b", {"aaaaaa", "aaaaaa", "a"}},
        {"line drawing repeats as drawn", "\x1b(0q\x1b[3b", {"────", "", ""}},
        {"a wide glyph", "中\x1b[2b", {"中中中", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectVisible(3, 6, c.bytes, c.expected);
    }
    // A glyph with combining marks on a big screen: one screenful, no deep
    // stack (its time is measured in bench/).
    TestScreen big(200, 640);
    // The count is the largest signed 32-bit number, so adding to it without a limit would
    // overflow.
    big.feed("e\xcc\x81\xcc\x82\x1b[2147483647b");
    // One cluster is five bytes, the e and two marks of two bytes each. Ten bytes are thus the
    // original and its first repeat, and both marks must be on the repeat as well.
    EXPECT_EQ(big.screen.rowText(0).substr(0, 10), "e\xcc\x81\xcc\x82" "e\xcc\x81\xcc\x82");
}

// Where xterm and tmux agree and we once did not.
TEST(TerminalState, AsXtermAndTmuxDraw) {
    struct Case {
        const char* name;
        const char* bytes;
        Rows expected;
    };
    // Several cases show that REP works once, right after a glyph: in "ab", REP 2, REP 2, "c" the
    // first adds two b's and the second none, which gives "abbbc". The protection cases tell the
    // selective erases, which spare protected cells, from plain EL and ED, which do not.
    // Protection ends with parameter 0 or 2, and SGR 0 leaves it on.
    const Case cases[] = {
        {"TAB on a full line keeps the pending wrap", "abcdef\tX", {"abcdef", "X", ""}},
        {"CHT too", "abcdef\x1b[2IX", {"abcdef", "X", ""}},
        {"TAB before the margin moves and writes there", "ab\tX", {"ab   X", "", ""}},
        {"REP after a cursor move repeats nothing", "ab\x1b[C\x1b[3bc", {"ab c", "", ""}},
        {"REP after a colour change repeats nothing", "ab\x1b[31m\x1b[3bc", {"abc", "", ""}},
        {"REP right after REP repeats nothing", "ab\x1b[2b\x1b[2bc", {"abbbc", "", ""}},
        {"REP after a line feed repeats nothing", "ab\r\n\x1b[2bc", {"ab", "c", ""}},
        {"DECSEL keeps protected cells", "ab\x1b[1\"qcd\x1b[0\"qef\x1b[?2K", {"  cd", "", ""}},
        {"DECSED keeps protected cells", "\x1b[1\"qP\x1b[2\"qxx\r\nyy\x1b[1\"qQ\x1b[0\"q\x1b[?2J", {"P", "  Q", ""}},
        {"SGR 0 does not end the protection", "\x1b[1\"q\x1b[0mab\x1b[?2K", {"ab", "", ""}},
        {"EL and ED erase protected cells", "\x1b[1\"qab\r\ncd\x1b[K\x1b[2J", {"", "", ""}},
        {"SOFT HYPHEN takes a cell", "a\xc2\xad" "b", {"a\xc2\xad" "b", "", ""}},
        {"DECCOLM clears and homes", "abc\r\ndef\x1b[2;5r\x1b[?3hX", {"X", "", ""}},
        {"DECCOLM reset too", "abc\x1b[?3lY", {"Y", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectVisible(3, 6, c.bytes, c.expected);
    }
    // The pane keeps its width.
    TestScreen t(3, 6);
    // DECCOLM asks a terminal to change its number of columns. Here it clears and homes, as the
    // cases above show, but the width belongs to the pane and must stay at six.
    t.feed("\x1b[?3h");
    EXPECT_EQ(t.screen.cols(), 6);
    TestScreen shy(1, 6);
    shy.feed("a\xc2\xad");
    // The row text alone cannot tell whether the soft hyphen took a cell, so the cursor is
    // checked: a in column 0, the hyphen in column 1, the cursor at 2.
    EXPECT_EQ(shy.screen.cursor().col, 2);
}

TEST(TerminalState, PenAttributesAndColoursInEveryForm) {
    // The underline style is a number kept inside the flags word, not a bit of its own. The helper
    // shifts it to its place so that it can be joined with the other flags; ul(1) is the plain
    // single underline.
    auto ul = [](int kind) { return static_cast<std::uint16_t>(kind << Style::UnderlineShift); };
    struct Case {
        const char* name;
        const char* sgr;
        // An empty initializer stands for the default colour, which is what a case expects when
        // its sequence sets none or resets it.
        Color fg, bg, underline;
        std::uint16_t flags;
    };
    // Extended colours must use up their own parameters. In 58;5;196 the 5 must not turn on blink.
    // In 32;38;2;1;256;3;4 the group 38;2;1;256;3 is dropped for its 256, the green of 32 stays,
    // and the final 4 is read as underline.
    const Case cases[] = {
        {"dim and its reset", "\x1b[2m", {}, {}, {}, Style::Dim},
        {"22 ends bold and dim", "\x1b[1;2;22m", {}, {}, {}, 0},
        {"hidden, overline", "\x1b[8;53m", {}, {}, {}, Style::Hidden | Style::Overline},
        {"their resets", "\x1b[8;53;28;55m", {}, {}, {}, 0},
        {"blink and inverse", "\x1b[5;7m", {}, {}, {}, Style::Blink | Style::Reverse},
        {"underline styles", "\x1b[4:3m", {}, {}, {}, ul(Style::CurlyUnderline)},
        {"dashed underline", "\x1b[4:5m", {}, {}, {}, ul(Style::DashedUnderline)},
        {"double underline", "\x1b[21m", {}, {}, {}, ul(Style::DoubleUnderline)},
        {"4:0 and 24 end it", "\x1b[4m\x1b[4:0m", {}, {}, {}, 0},
        {"underline colour is not blink or bold", "\x1b[58;5;196m", {}, {}, Color::indexed(196), 0},
        {"underline colour, colon true colour", "\x1b[4;58:2::1:2:3m", {}, {}, Color::rgb(1, 2, 3), ul(1)},
        {"59 resets the underline colour", "\x1b[58;5;9;59m", {}, {}, {}, 0},
        {"colon true colour with a colour space", "\x1b[38:2::10:200:30m", Color::rgb(10, 200, 30), {}, {}, 0},
        {"colon true colour without one", "\x1b[38:2:10:200:30m", Color::rgb(10, 200, 30), {}, {}, 0},
        {"colon 256 colours", "\x1b[38:5:100;48:5:7m", Color::indexed(100), Color::indexed(7), {}, 0},
        {"an index out of range is ignored", "\x1b[31;38;5;300;1m", Color::indexed(1), {}, {}, Style::Bold},
        {"a component out of range is ignored", "\x1b[32;38;2;1;256;3;4m", Color::indexed(2), {}, {}, ul(1)},
        {"39 and 49", "\x1b[31;41;39;49m", {}, {}, {}, 0},
        {"bright colours", "\x1b[97;100m", Color::indexed(15), Color::indexed(8), {}, 0},
        {"a bare ESC[m resets", "\x1b[1;31m\x1b[m", {}, {}, {}, 0},
        // 19 parameters: past the old fixed array, with a C0 inside.
        {"one sequence with nineteen parameters", "\x1b[1;3;4;9;38;2;10;20;30;48;2;40;\r50;60;58;2;70;80;90m",
         Color::rgb(10, 20, 30), Color::rgb(40, 50, 60), Color::rgb(70, 80, 90),
         Style::Bold | Style::Italic | ul(1) | Style::Strike},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pen cannot be seen until something is printed, so an x is added and its style at the
        // first cell is compared.
        checkEverySplit(2, 10, std::string(c.sgr) + "x", [&](TestScreen& t) {
            const Style& s = t.style(0, 0);
            EXPECT_EQ(s.fg, c.fg);
            EXPECT_EQ(s.bg, c.bg);
            EXPECT_EQ(s.underlineColor, c.underline);
            // Compares the whole flags word, so an attribute that was set by mistake fails the
            // case just as a missing one does.
            EXPECT_EQ(s.flags, c.flags);
            // No byte of the sequence may leak onto the screen as text, whichever way the reads
            // cut it.
            EXPECT_EQ(t.screen.rowText(0), "x");
        });
    }
}

TEST(TerminalState, ASequenceWithAnyNumberOfParametersEndsAndTextFollows) {
    // The shorter two are cut at each position. With 1000 parameters the input is 2007 bytes, past
    // the 512 up to which splitsOf does that, so it runs whole and in fixed-size reads.
    for (int count : {17, 33, 1000}) {
        std::string sgr = "\x1b[";
        // Puts a separator before all but the first parameter, so a count of 3 would give 1;1;1.
        // All of them ask for bold, so the result is the same whether or not the later ones are
        // kept.
        for (int i = 0; i < count; ++i) sgr += i == 0 ? "1" : ";1";
        sgr += "mshown";
        checkEverySplit(2, 10, sgr, [](TestScreen& t) {
            EXPECT_EQ(t.screen.rowText(0), "shown");
            EXPECT_TRUE(t.style(0, 0).has(Style::Bold));
        });
    }
}

TEST(TerminalState, ScreensAndModes) {
    // ?47 and ?1047 switch screens; ?1049 also saves the cursor and clears.
    expectVisible(2, 8, "main\x1b[?47halt\x1b[?47l", {"main", ""});
    // Plain ?47 leaves the cursor where it was: after "main" it stands in the fifth column, so
    // "alt" starts there on an otherwise blank screen.
    checkEverySplit(2, 8, "main\x1b[?47halt", [](TestScreen& t) {
        EXPECT_TRUE(t.screen.modes().altScreen);
        EXPECT_EQ(t.screen.rowText(0), "    alt");
    });
    // The text written on the alternate screen must be gone when ?1047 opens it a second time.
    expectVisible(2, 8, "a\x1b[?1047hxyz\x1b[?1047l\x1b[?1047h", {"", ""});
    // Leaving ?1049 restores the cursor saved after "ab", so c follows it directly, although the
    // cursor was moved to row 2 in between.
    expectVisible(2, 8, "ab\x1b[?1049h\x1b[2;5Hq\x1b[?1049lc", {"abc", ""});
    checkEverySplit(2, 8, "\x1b[?25l\x1b[5 q\x1b[?5h", [](TestScreen& t) {
        EXPECT_FALSE(t.screen.cursor().visible);
        EXPECT_EQ(t.screen.cursor().shape, CursorShape::Bar);
        EXPECT_TRUE(t.screen.modes().reverseVideo);
    });
    checkEverySplit(2, 8, "\x1b[?1002h", [](TestScreen& t) { EXPECT_EQ(t.screen.modes().mouse, MouseMode::Drag); });
    // The mouse modes share one value and are not a stack: resetting ?1000 turns reporting off
    // even though ?1003 was the one set.
    checkEverySplit(2, 8, "\x1b[?1003h\x1b[?1000l", [](TestScreen& t) { EXPECT_EQ(t.screen.modes().mouse, MouseMode::None); });
    // A full reset ends them all.
    checkEverySplit(2, 8, "\x1b[?1049h\x1b[?1h\x1b[1;31mx\x1b" "cy", [](TestScreen& t) {
        EXPECT_FALSE(t.screen.modes().altScreen);
        EXPECT_EQ(t.screen.rowText(0), "y");
        EXPECT_EQ(t.style(0, 0), Style{});
        // ?1h had switched the cursor keys to application mode, in which Up sends ESC O A. The
        // plain form shows that the reset reached the keyboard as well as the screen.
        EXPECT_EQ(t.screen.keyInput(Key::Up, kNoModifiers), "\x1b[A");
    });
}

TEST(TerminalState, RepliesToQueries) {
    struct Case {
        const char* name;
        const char* bytes;
        const char* reply;
    };
    // In a DECRQM reply 1 means set, 2 reset and 0 not known. At a pending wrap the eighth column
    // is reported, not a ninth that does not exist. The pen comes back in colon form though it was
    // set with semicolons, and cursor style 3 comes back as 4. An unknown setting gets a reply
    // too, so the program does not wait for one.
    const Case cases[] = {
        {"DA1", "\x1b[c", "\x1b[?1;2c"},
        {"DA2", "\x1b[>c", "\x1b[>0;100;0c"},
        {"DSR", "\x1b[5n", "\x1b[0n"},
        {"cursor position", "ab\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"cursor position at a pending wrap", "abcdefgh\x1b[6n", "\x1b[1;8R"},
        {"DECRQM synchronized output, reset", "\x1b[?2026$p", "\x1b[?2026;2$y"},
        {"DECRQM synchronized output, set", "\x1b[?2026h\x1b[?2026$p", "\x1b[?2026;1$y"},
        {"DECRQM unknown mode", "\x1b[?9999$p", "\x1b[?9999;0$y"},
        {"DECRQM insert mode", "\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
        {"DECRQSS pen", "\x1b[1;38;5;3m\x1bP$qm\x1b\\", "\x1bP1$r0;1;38:5:3m\x1b\\"},
        {"DECRQSS cursor style", "\x1b[3 q\x1bP$q q\x1b\\", "\x1bP1$r4 q\x1b\\"},
        {"DECRQSS unknown setting", "\x1bP$qz\x1b\\\x1bP$q\x1b\\", "\x1bP0$r\x1b\\\x1bP0$r\x1b\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replies are gathered over the whole input and compared exactly, so one sent twice, or
        // too early on a partial sequence, fails.
        checkEverySplit(3, 8, c.bytes, [&](TestScreen& t) { EXPECT_EQ(t.replies, c.reply); });
    }
    checkEverySplit(3, 8, "\x1b[?2026h", [](TestScreen& t) { EXPECT_TRUE(t.screen.modes().synchronizedOutput); });
}

TEST(TerminalState, LinksAreKeptOnTheirCells) {
    // The first link is ended by ST, the second by BEL, and an empty target closes a link, so c
    // has none. The literal is split before the d, which would otherwise become part of the hex
    // escape.
    checkEverySplit(2, 10, "\x1b]8;id=1;https://example.com/a\x1b\\ab\x1b]8;;\x1b\\c\x1b]8;;file:///tmp\x07" "d",
                    [](TestScreen& t) {
                        EXPECT_EQ(t.screen.rowText(0), "abcd");
                        EXPECT_EQ(t.screen.linkTarget(t.style(0, 0).link), "https://example.com/a");
                        // Both letters were printed under one open link and must carry the same
                        // number, or they could not be treated as one link.
                        EXPECT_EQ(t.style(0, 1).link, t.style(0, 0).link);
                        EXPECT_EQ(t.style(0, 2).link, 0);
                        EXPECT_EQ(t.screen.linkTarget(t.style(0, 3).link), "file:///tmp");
                    });
    // A link survives scroll-back, and SGR 0 does not end it.
    TestScreen t(1, 10);
    // The screen has a single row, so the line feed moves the linked text into scroll-back. The k
    // is printed after SGR 0 and must still belong to the link.
    t.feed("\x1b]8;;https://x\x07l\x1b[0mk\x1b]8;;\x07\r\nnext");
    Line scratch;
    // Stable row 0 is the first line printed; it keeps that number after it has left the screen.
    const Line* line = t.screen.line(StableRow{0}, scratch);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(t.screen.linkTarget(line->styleAt(1).link), "https://x");
}

// Widths come from the cluster, not the sum of its parts. The emoji widths
// are those Node's string-width 7 (under the agents' Ink screens) gives the
// same strings, but where a case says otherwise.
TEST(TerminalState, GraphemeClustersTakeTheirClusterWidth) {
    struct Case {
        const char* name;
        const char* text;
        int cells;  // where the cursor ends
        const char* rowText;
    };
    // The expected column is the sum of the cluster widths: a flag takes two cells and the x after
    // it one, which makes 3. In the C1 case the b still prints, so U+009B in UTF-8 does not start
    // a control sequence there.
    const Case cases[] = {
        {"ASCII", "ab", 2, "ab"},
        {"wide CJK", "中文", 4, "中文"},
        {"combining acute", "e\xcc\x81x", 2, "e\xcc\x81x"},
        {"emoji of Unicode 13 (anatomical heart)", "\xf0\x9f\xab\x80x", 3, "\xf0\x9f\xab\x80x"},
        {"ZWJ sequence woman technologist", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbbx", 3,
         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbbx"},
        {"family of four", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0\x9f\x91\xa6x", 3,
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0\x9f\x91\xa6x"},
        {"flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaax", 3, "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaax"},
        {"two flags", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 4,
         "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"},
        {"skin tone", "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbdx", 3, "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbdx"},
        {"VS16 makes a narrow symbol an emoji", "\xe2\x9d\xa4\xef\xb8\x8fx", 3, "\xe2\x9d\xa4\xef\xb8\x8fx"},
        {"zero-width space takes nothing and stays in the text", "a\xe2\x80\x8b" "b", 2, "a\xe2\x80\x8b" "b"},
        {"word joiner too", "a\xe2\x81\xa0" "b", 2, "a\xe2\x81\xa0" "b"},
        {"VS16 after a check mark", "\xe2\x9c\x94\xef\xb8\x8fx", 3, "\xe2\x9c\x94\xef\xb8\x8fx"},
        {"a skin tone on a narrow modifier base", "\xe2\x98\x9d\xf0\x9f\x8f\xbdx", 3, "\xe2\x98\x9d\xf0\x9f\x8f\xbdx"},
        {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3x", 3, "1\xef\xb8\x8f\xe2\x83\xa3x"},
        {"warning sign with VS16 and a space", "\xe2\x9a\xa0\xef\xb8\x8f x", 4, "\xe2\x9a\xa0\xef\xb8\x8f x"},
        // Where string-width differs, the terminals' count holds: a bare
        // check mark is text, one cell (string-width: 2).
        {"a check mark without VS16", "\xe2\x9c\x94x", 2, "\xe2\x9c\x94x"},
        {"C1 control from UTF-8 draws nothing", "a\xc2\x9b" "b", 2, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cutting at each byte also separates a base from its modifier. A heart drawn in one cell
        // must grow to two when VS16 arrives in the next read, and a ZWJ sequence must join what
        // is already on the screen.
        checkEverySplit(2, 10, c.text, [&](TestScreen& t) {
            EXPECT_EQ(t.screen.cursor().col, c.cells);
            EXPECT_EQ(t.screen.rowText(0), c.rowText);
        });
    }
    // A wide character that does not fit in the last column goes to the next line.
    expectVisible(2, 3, "ab中", {"ab", "中"});
}

// Marks inside a long run of wide text (which the screen takes as a whole)
// land as they do read one byte at a time (each character on its own): the
// same cells, widths, marks, cursor, REP and scroll-back, at the margin too.
TEST(TerminalState, MarksInsideARunOfWideTextLandAsCharacterByCharacter) {
    // The run takes 16 of the 24 columns. With "abcdefg" after it a heart falls in the last
    // column, and with "abcdef" in the one before.
    const std::string cjk = "中文字符日本語の";  // eight wide characters: a run the line takes as text
    const std::string heart = "\xe2\x9d\xa4";      // narrow, with an emoji form
    const std::string vs16 = "\xef\xb8\x8f";
    const std::string tone = "\xf0\x9f\x8f\xbd";
    const std::string thumbs = "\xf0\x9f\x91\x8d";  // wide
    const std::string raisedFinger = "\xe2\x98\x9d";  // narrow modifier base
    const std::string acute = "\xcc\x81";
    const std::string zwj = "\xe2\x80\x8d";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"VS16 widens a narrow emoji", cjk + heart + vs16 + cjk},
        {"a skin tone on a wide emoji", cjk + thumbs + tone + cjk},
        {"a skin tone on a narrow modifier base", cjk + raisedFinger + tone + cjk},
        {"an accent, then a second mark", cjk + "e" + acute + acute + cjk},
        {"a ZWJ sequence", cjk + "\xf0\x9f\x91\xa9" + zwj + "\xf0\x9f\x92\xbb" + cjk},
        // 24 columns: the narrow heart lands in the last one, with no room
        // to widen; then in the one before it, with room.
        {"VS16 in the last column", cjk + "abcdefg" + heart + vs16 + "x"},
        {"VS16 one column before the last", cjk + "abcdef" + heart + vs16 + "x"},
        {"a mark after a line fills up", cjk + "abcdefgh" + acute + "b"},
        {"REP after a marked cell", cjk + heart + vs16 + "\x1b[2b"},
    };
    // Writes out all that must agree: code point, width and marks of each cell, the row's text and
    // the cursor. An e with an acute accent becomes 101/1+769. It starts at the oldest row, so
    // scroll-back is covered too.
    auto snapshot = [](const TestScreen& t) {
        std::vector<std::string> rows;
        for (StableRow r = t.screen.oldestRow(); r <= t.screen.lastRow(); ++r.value) {
            Line scratch;
            const Line* line = t.screen.line(r, scratch);
            std::string row;
            for (const Cell& c : line->cells) {
                row += std::to_string(c.ch) + "/" + std::to_string(c.width);
                for (char32_t m : line->marksOf(c)) row += "+" + std::to_string(m);
                row += " ";
            }
            rows.push_back(row + t.screen.text(r));
        }
        rows.push_back("cursor " + std::to_string(t.screen.cursor().row) + "," + std::to_string(t.screen.cursor().col));
        return rows;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen whole(3, 24, 10);
        TestScreen single(3, 24, 10);
        // Lines scrolled in take text without cells; then more text: a
        // pending wrap shows where the next glyph goes. Compared on the
        // screen, then in scroll-back.
        for (const std::string& bytes : {"\r\n\r\n\r\n\r\n\r\n\x1b[H" + c.text + "Z", std::string("\r\n\r\n\r\n")}) {
            whole.feed(bytes);
            // One byte per feed means that no read holds a whole wide character, so the run cannot
            // be taken as a block.
            for (char b : bytes) single.feed(std::string_view(&b, 1));
            EXPECT_EQ(snapshot(whole), snapshot(single));
        }
    }
}

// Zero-width characters stay in the text that copying and search read, on
// the screen and in scroll-back.
TEST(TerminalState, ZeroWidthCharactersAreKeptForCopyAndSearch) {
    for (const char* zw : {"\xe2\x80\x8b", "\xe2\x81\xa0"}) {
        SCOPED_TRACE(zw);
        const std::string text = std::string("a") + zw + "b";
        TestScreen t(2, 10, 10);
        t.feed(text);
        // The b sits in the very next cell, so the zero-width character took no cell of its own.
        EXPECT_EQ(t.cell(0, 1).ch, U'b');
        // Looks up the oldest row on each call, so the same helper reads the text on the screen
        // first and in scroll-back later.
        auto copy = [&] { return t.screen.text(t.screen.oldestRow(), Column{0}, t.screen.oldestRow(), Column{10}); };
        ScreenSearch search;
        EXPECT_EQ(copy(), text);
        ASSERT_TRUE(search.findNext(t.screen, text, {}).has_value());
        // On two rows the second line feed pushes the first line out, which the size check below
        // confirms.
        t.feed("\r\n1\r\n2");
        ASSERT_EQ(t.screen.scrollbackSize(), 1u);
        EXPECT_EQ(copy(), text);
        search.clear();
        const auto found = search.findNext(t.screen, text, {});
        ASSERT_TRUE(found.has_value());
        // The end is a column, not a count of characters: three characters were matched, but they
        // cover two cells.
        EXPECT_EQ(found->end.value, 2);
    }
}

// A line rewritten with marked characters again and again keeps only the
// marks its cells still show.
TEST(TerminalState, MarksOfOverwrittenCellsDoNotPileUp) {
    TestScreen t(2, 10);
    std::string bytes;
    // Each pass returns to the start of the line and writes two marked letters over the old ones,
    // which adds up to 10000 marks, of which two are still shown.
    for (int i = 0; i < 5000; ++i) bytes += "\re\xcc\x81" "a\xcc\x88";
    t.feed(bytes);
    EXPECT_EQ(t.screen.rowText(0), "e\xcc\x81" "a\xcc\x88");
    // Leaves room for some stale marks, 36 for ten columns, so the line need not be tidied on each
    // write but cannot grow with their number.
    EXPECT_LE(t.screen.screenLine(0).extras.size(), 2u * 10 + 16);
}

// A line rewritten in ever new colours keeps a bounded table of styles,
// and the cells not rewritten keep theirs, on the screen and in scroll-back.
TEST(TerminalState, StylesOfOverwrittenCellsDoNotPileUp) {
    // Spreads the index over red and green, so no two writes here share a colour and each one
    // needs a style of its own.
    auto colourOf = [](int i) { return Color::rgb(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 7); };
    // Even the smaller number is above the 64 styles allowed below, so both runs must drop styles
    // that are no longer used.
    for (int writes : {100, 5000}) {
        SCOPED_TRACE(writes);
        TestScreen t(2, 10);
        // Two cells written once, the second first.
        std::string bytes = "\x1b[1;2H\x1b[32mB\x1b[1;1H\x1b[1;31mA";
        for (int i = 0; i < writes; ++i) {
            const Color c = colourOf(i);
            // The writes go round columns 3 to 10, so the first two cells are never touched again.
            // The 0 in front clears bold and the old colours before the new one is set.
            bytes += "\x1b[1;" + std::to_string(3 + i % 8) + "H\x1b[0;38;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) +
                     ";" + std::to_string(c.b) + "mx";
        }
        t.feed(bytes);
        auto expectStyles = [&](const Line& line) {
            EXPECT_TRUE(line.styleAt(0).has(Style::Bold));
            EXPECT_EQ(line.styleAt(0).fg, Color::indexed(1));
            EXPECT_FALSE(line.styleAt(1).has(Style::Bold));
            EXPECT_EQ(line.styleAt(1).fg, Color::indexed(2));
            for (int col = 2; col < 10; ++col) {
                // Goes back from the last write to the latest one that hit this column. For 100
                // writes and column 5 that is write 99 itself, since 99 % 8 is 3; for column 6 it
                // is write 92.
                int last = writes - 1;
                while (2 + last % 8 != col) --last;
                EXPECT_EQ(line.styleAt(col).fg, colourOf(last)) << "col " << col;
                EXPECT_FALSE(line.styleAt(col).has(Style::Bold)) << "col " << col;
            }
        };
        expectStyles(t.screen.screenLine(0));
        EXPECT_LE(t.screen.screenLine(0).styles.size(), 64u);
        // Both line feeds are sent from the bottom row, so the screen scrolls twice and the
        // coloured line becomes the oldest row in scroll-back.
        t.feed("\x1b[0m\x1b[2;1H\n\n");
        Line scratch;
        const Line* kept = t.screen.line(t.screen.oldestRow(), scratch);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(lineText(*kept), "ABxxxxxxxx");
        expectStyles(*kept);
    }
}

// At the engine's 4096-byte reads, every UTF-8 character cut at a read
// boundary must come out whole.
TEST(TerminalState, TextIsTheSameHoweverTheReadsCutIt) {
    std::string prose;
    while (prose.size() < 20000) prose += "Done — 3 files · all checks ✓ passed; ";
    auto screenOf = [&](std::size_t readSize) {
        // A new screen for each read size, since text left from another run would hide a
        // difference.
        auto t = std::make_unique<TestScreen>(40, 120);
        for (std::size_t at = 0; at < prose.size(); at += readSize) t->feed(std::string_view(prose).substr(at, readSize));
        return t->all();
    };
    const auto whole = screenOf(prose.size());
    // The repeated phrase is 43 bytes long, a prime, so reads of 13 or 7 bytes end at each place
    // in it in turn, inside its two- and three-byte characters too.
    for (std::size_t size : {4096u, 1000u, 13u, 7u, 1u}) EXPECT_EQ(screenOf(size), whole) << size;
    // These bytes are U+FFFD, which stands in for a broken character. Without this check, all the
    // read sizes could agree on the same damaged text.
    EXPECT_EQ(whole.back().find("\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
}  // namespace orvane::terminal
