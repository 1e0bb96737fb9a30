// Lines that know they wrapped: copying, searching and reflowing them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/platform/terminal/screen_search.hpp"
#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

using testing::TestScreen;
using Rows = std::vector<std::string>;

// Everything kept, as a copy of all of it gives it (trailing empty rows off).
std::string copyAll(const Screen& s) {
    // The end column is exclusive, so Column{s.cols()} takes in the last cell of the last row.
    // Only line feeds at the very end are dropped afterwards; an empty row between two rows with
    // text still shows in the copy.
    std::string text = s.text(s.oldestRow(), Column{0}, s.lastRow(), Column{s.cols()});
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A match as plain numbers, so that a case can spell it in braces and compare it with ==. The end
// column is exclusive: "example" in the first case starts at row 0, column 8, puts "ex" there and
// "ample" in columns 0 to 4 of row 1, and so ends at 1, 5.
struct Hit {
    std::int64_t row;
    int start;
    std::int64_t endRow;
    int end;
    bool operator==(const Hit&) const = default;
};

// No match stays an empty optional, so a case that expects none is compared in the same way as the
// others.
std::optional<Hit> hitOf(const std::optional<SearchMatch>& m) {
    if (!m) return std::nullopt;
    return Hit{m->row.value, m->start.value, m->endRow.value, m->end.value};
}

// Checks the pairing from both sides: a cell of width 2 needs a cell of width 0 to its right, and
// a cell of width 0 needs one of width 2 to its left. A wide character in the last column fails,
// so this can't be used on a one-column screen that holds one.
bool intact(const Line& line) {
    for (int col = 0; col < line.cols(); ++col) {
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        if (c.width == 2 && (col + 1 >= line.cols() || line.cells[static_cast<std::size_t>(col + 1)].width != 0)) return false;
        if (c.width == 0 && (col == 0 || line.cells[static_cast<std::size_t>(col - 1)].width != 2)) return false;
    }
    return true;
}

TEST(SoftWrap, CopySearchAndResizeRoundTrip) {
    struct Case {
        const char* name;
        int rows, cols;
        const char* bytes;
        Rows all;            // every kept row
        const char* copied;  // the copy of all of them
        const char* query;
        std::optional<Hit> hit;
        // A width to pass through on the way back to cols; the rows at this width are not compared
        // themselves.
        int narrowTo;
        Rows afterRoundTrip;  // narrowed and widened again
    };
    // In the second case "abcd" leaves one free column of five, too few for 中, which starts row 1;
    // the pad must not turn up as a blank in the copy. In the fourth, the blank in column 5 is
    // missing from the row's text but has to be in the copy. In the last, narrowing to 3 cuts
    // "abcde" to "abc", and widening doesn't bring "de" back.
    const Case cases[] = {
        {"narrow text: a URL wrapped at 10 columns", 3, 10, "https://example.com/a/b/c",
         {"https://ex", "ample.com/", "a/b/c"}, "https://example.com/a/b/c", "example", Hit{0, 8, 1, 5}, 7,
         {"https://ex", "ample.com/", "a/b/c"}},
        {"a wide character at the margin moves whole and leaves a pad", 3, 5, "abcd中ef",
         {"abcd", "中ef", ""}, "abcd中ef", "d中", Hit{0, 3, 1, 2}, 4, {"abcd", "中ef", ""}},
        {"CR LF at exactly the width ends the line", 3, 5, "abcde\r\nfg",
         {"abcde", "fg", ""}, "abcde\nfg", "efg", std::nullopt, 3, {"abcde", "fg", ""}},
        {"blanks at a wrap belong to the line", 3, 6, "hello world",
         {"hello", "world", ""}, "hello world", "o w", Hit{0, 4, 1, 1}, 4, {"hello", "world", ""}},
        {"wrapped rows scrolled into scroll-back", 2, 5, "0123456789abcde\r\nx",
         {"01234", "56789", "abcde", "x"}, "0123456789abcde\nx", "4567", Hit{0, 4, 1, 3}, 8,
         {"01234", "56789", "abcde", "x"}},
        {"the alternate screen wraps but is not reflowed", 3, 5, "\x1b[?1049habcdefg",
         {"abcde", "fg", ""}, "abcdefg", "efg", Hit{0, 4, 1, 2}, 3, {"abc", "fg", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks run on screens fed the same bytes cut at different places, so neither a
        // character nor an escape sequence broken across two reads may change where a row wraps.
        testing::checkEverySplit(c.rows, c.cols, c.bytes, [&](TestScreen& t) {
            EXPECT_EQ(t.all(), c.all);
            EXPECT_EQ(copyAll(t.screen), c.copied);
            ScreenSearch search;
            const auto match = search.findNext(t.screen, c.query, {});
            EXPECT_EQ(hitOf(match), c.hit);
            if (match) {
                // The highlight covers both rows.
                EXPECT_EQ(search.matchesInRow(t.screen, match->row), std::vector<SearchMatch>{*match});
                EXPECT_EQ(search.matchesInRow(t.screen, match->endRow), std::vector<SearchMatch>{*match});
            }
            // The URL has 25 characters and needs four rows at 7 columns, one more than the screen
            // has, so the text must also survive rows leaving the screen on the way.
            t.screen.resize(c.rows, c.narrowTo);
            t.screen.resize(c.rows, c.cols);
            EXPECT_EQ(t.all(), c.afterRoundTrip);
            // The alternate screen lost the cells beyond the narrow width, so its copy can't equal
            // the first one any more.
            if (!t.screen.modes().altScreen) {
                EXPECT_EQ(copyAll(t.screen), c.copied);
            }
        });
    }
}

TEST(SoftWrap, CursorMovesAndErasesEndTheLogicalLine) {
    // Written to the margin, then the line is ended another way than by
    // autowrap: no join.
    const char* const cases[] = {"abcde\x1b[2;1Hfg", "abcde\x1b[Bfg", "abcdefg\x1b[1;5H\x1b[K"};
    // The first two move the cursor down themselves before writing "fg". The third does wrap after
    // "abcde", then goes back to row 1, column 5 and erases the last cell, which has to undo the
    // join.
    for (const char* bytes : cases) {
        TestScreen t(3, 5);
        t.feed(bytes);
        // copyAll has taken off the line feeds at the end, so one that is found stands between two
        // rows with text.
        EXPECT_EQ(copyAll(t.screen).find('\n') != std::string::npos, true) << bytes;
    }
}

TEST(Reflow, TheCursorStaysOnItsCharacterAndWideCharactersNeverSplit) {
    const std::string text = "one 中文 two 😀 three ＡＢ four five six seven";
    // The text is 46 columns wide, so at 40 columns " seven" is on the second row and the cursor
    // in column 6. Going back 5 puts it on the "s"; 17 is more than the row has and runs into the
    // left margin.
    for (int back : {0, 5, 17}) {
        TestScreen t(6, 40);
        t.feed(text);
        // Zero is left out because a terminal takes a count of 0 as 1 and would still move the
        // cursor.
        if (back > 0) t.feed("\x1b[" + std::to_string(back) + "D");
        // The cursor's row counts from the top of the screen while text() wants a stable row, so
        // the first screen row is added. Both can change in a reflow, hence a fresh reading after
        // each resize.
        auto under = [&] {
            const auto& cur = t.screen.cursor();
            return t.screen.text(StableRow{t.screen.firstScreenRow().value + cur.row}, Column{cur.col},
                                 StableRow{t.screen.firstScreenRow().value + cur.row}, Column{cur.col + 1});
        };
        const std::string before = under();
        // The widths follow each other on one screen, so damage done at one shows at the next. At
        // 3 columns the text needs at least 16 rows and most are off the six-row screen; at 60 it
        // fits on one row.
        for (int cols : {3, 4, 7, 11, 16, 25, 60, 40}) {
            SCOPED_TRACE("back " + std::to_string(back) + " cols " + std::to_string(cols));
            t.screen.resize(6, cols);
            // This sees only the rows on the screen; the copy below also covers the text that went
            // to scroll-back.
            for (int r = 0; r < t.screen.rows(); ++r) ASSERT_TRUE(intact(t.screen.screenLine(r)));
            EXPECT_EQ(copyAll(t.screen), text);
            EXPECT_EQ(under(), before);
        }
    }
}

TEST(Reflow, ScrolledBackViewAndPromptAfterALongLine) {
    TestScreen t(4, 20, 1000);
    // Each line is 32 or 33 columns wide: two rows at 20 columns, one at 50.
    for (int i = 0; i < 30; ++i) t.feed("line " + std::to_string(i) + " " + std::string(25, 'x') + "\r\n");
    t.feed("$ ");
    t.screen.setScrollOffset(10);
    // The top row of the view may be the second half of a wrapped line, all x, so the name is read
    // from the row where the logical line starts.
    const std::string top = t.screen.text(t.screen.logicalLineStart(t.screen.viewportTop())).substr(0, 8);
    t.screen.resize(4, 50);
    // Each line is whole again; the prompt keeps its cursor after it.
    EXPECT_EQ(t.screen.text(StableRow{t.screen.lastRow().value - 1}), "line 29 " + std::string(25, 'x'));
    // The row's text comes without the blank after "$", so the column is checked as well.
    EXPECT_EQ(t.screen.rowText(t.screen.cursor().row), "$");
    EXPECT_EQ(t.screen.cursor().col, 2);
    // The view stays on the line it showed.
    EXPECT_GT(t.screen.scrollOffset(), 0);
    // At 50 columns no line wraps, so the top row itself starts with the name.
    EXPECT_EQ(t.screen.text(t.screen.viewportTop()).substr(0, 8), top);
}

TEST(Reflow, TheViewportKeepsTheLogicalLineAtItsTop) {
    struct Case {
        const char* name;
        int rows, cols, back;
        int toRows, toCols;
    };
    const Case cases[] = {
        {"fewer rows, scrolled back a little", 41, 32, 11, 32, 32},
        {"fewer rows, scrolled back far", 40, 120, 100, 30, 120},
        {"more rows", 30, 80, 40, 45, 80},
        {"narrower", 40, 80, 50, 40, 30},
        {"narrower and shorter", 40, 80, 50, 25, 50},
        {"wider and taller", 24, 40, 300, 40, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen t(c.rows, c.cols, 5000);
        // Logical lines of one to three rows, each naming itself first.
        for (int i = 0; i < 300; ++i) t.feed("L" + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 70), 'x') + "\r\n");
        // The offset counts rows at the old width. It can't be expected to stay the same after the
        // resize, which is why the test compares the line's name instead.
        t.screen.setScrollOffset(c.back);
        // The name is the part before the first blank, such as "L123". No two lines share one, so
        // an equal name means the same line.
        auto topLine = [&] {
            const std::string text = t.screen.text(t.screen.logicalLineStart(t.screen.viewportTop()));
            return text.substr(0, text.find(' '));
        };
        const std::string before = topLine();
        t.screen.resize(c.toRows, c.toCols);
        EXPECT_GT(t.screen.scrollOffset(), 0);
        EXPECT_EQ(topLine(), before);
    }
}

TEST(Reflow, AWideCharacterOnAOneColumnScreenIsWideAgainWhenTheWidthReturns) {
    for (bool inScrollback : {false, true}) {
        SCOPED_TRACE(inScrollback ? "in scroll-back" : "on the screen");
        TestScreen t(4, 40, 100);
        t.feed("a中b😀c");
        // Five rows on a four-row screen push the first into scroll-back.
        if (inScrollback) t.feed("\r\n1\r\n2\r\n3\r\n4");
        for (int cols : {1, 40, 1, 2, 1, 7, 40}) {
            SCOPED_TRACE("cols " + std::to_string(cols));
            t.screen.resize(4, cols);
            // The text is 10 bytes long in UTF-8 (1 + 3 + 1 + 4 + 1); the cut leaves out the rows
            // that follow it in scroll-back.
            EXPECT_EQ(copyAll(t.screen).substr(0, 10), "a中b😀c");
        }
        Line scratch;
        const Line* line = t.screen.line(t.screen.oldestRow(), scratch);
        ASSERT_NE(line, nullptr);
        // Back at 40 columns, "a" is in column 0, 中 in 1 and 2, "b" in 3 and 😀 in 4 and 5.
        EXPECT_EQ(line->cells[1].width, 2);
        EXPECT_EQ(line->cells[2].width, 0);
        EXPECT_EQ(line->cells[4].width, 2);
        EXPECT_TRUE(intact(*line));
    }
}

// The slices a new query leaves are run by hand here; the engine runs them
// on the event loop.
class SearchSlices : public ::testing::Test {
protected:
    SearchSlices() {
        // The needle is on row 0 and "line N" on row N + 1. The 5000 rows of scroll-back hold them
        // all, so these row numbers stay valid in the tests.
        t.feed("needle in old output\r\n");
        for (int i = 0; i < 3000; ++i) t.feed("line " + std::to_string(i) + "\r\n");
    }
    TestScreen t{5, 40, 5000};
    ScreenSearch s;
};

TEST_F(SearchSlices, AnOldMatchIsFoundByTheSlicesAndCounted) {
    // The first call answers from the newest rows only, and the match is some 3000 rows up. An
    // empty result therefore means "not yet" until complete() is true.
    EXPECT_FALSE(s.findNext(t.screen, "needle", {}).has_value());
    EXPECT_FALSE(s.complete());
    EXPECT_EQ(s.summary(t.screen, "needle", {}, 1000), (SearchSummary{0, 0}));
    int slices = 0;
    while (s.runSlice(t.screen)) ++slices;
    EXPECT_GT(slices, 0);
    EXPECT_TRUE(s.takeFoundLater());
    EXPECT_EQ(hitOf(s.current(t.screen)), (Hit{0, 0, 0, 6}));
    EXPECT_EQ(s.summary(t.screen, "needle", {}, 1000), (SearchSummary{1, 1}));
}

TEST_F(SearchSlices, ANewerQueryCancelsTheOlder) {
    EXPECT_FALSE(s.findNext(t.screen, "needle", {}).has_value());
    // One slice leaves the older query under way when the next one starts.
    s.runSlice(t.screen);
    // The newest rows answer at once.
    EXPECT_EQ(hitOf(s.findNext(t.screen, "line 2999", {})), (Hit{3000, 0, 3000, 9}));
    while (s.runSlice(t.screen)) {
    }
    // The current match came from findNext itself. A true here would mean that the cancelled
    // query, or the rest of this one, had announced a match of its own.
    EXPECT_FALSE(s.takeFoundLater());
    EXPECT_EQ(hitOf(s.current(t.screen)), (Hit{3000, 0, 3000, 9}));
    EXPECT_EQ(s.summary(t.screen, "line 2999", {}, 1000), (SearchSummary{1, 1}));
}

TEST_F(SearchSlices, NewOutputIsCountedAfterARefresh) {
    (void)s.findNext(t.screen, "line 1", {});
    while (s.runSlice(t.screen)) {
    }
    // Of the numbers 0 to 2999, 1 + 10 + 100 + 1000 = 1111 begin with 1, far below the limit
    // passed, so the limit can't hide a difference.
    const int before = s.summary(t.screen, "line 1", {}, 100000).total;
    EXPECT_EQ(before, s.summary(t.screen, "line 1", {true}, 100000).total);  // a whole scan agrees
    t.feed("line 1 again\r\n");
    // Output alone leaves the count as it was; the new row is counted once refresh() has run.
    EXPECT_EQ(s.summary(t.screen, "line 1", {}, 100000).total, before);
    s.refresh(t.screen);
    EXPECT_EQ(s.summary(t.screen, "line 1", {}, 100000).total, before + 1);
}

}  // namespace
}  // namespace orvane::terminal
