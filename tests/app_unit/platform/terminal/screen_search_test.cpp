/*
 * Tests searching a screen and its scroll-back: walking between matches, counting them, and
 * keeping the results right while output, resizes and screen switches change the rows. The first
 * tests compare against positions worked out by hand. Those in `layouts` bring a used search up to
 * date and compare it with a fresh search and with a plain count in the screen's copied text.
 */
#include "app/platform/terminal/screen_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

using testing::TestScreen;

// Columns run from `start` up to but not including `end`, so "error" at column 5 is 5 to 10. Row
// -1 stands for no match.
struct Hit {
    std::int64_t row;
    int start;
    int end;
    bool operator==(const Hit&) const = default;
};

Hit hit(const std::optional<SearchMatch>& m) {
    return m ? Hit{m->row.value, m->start.value, m->end.value} : Hit{-1, -1, -1};
}

// Six lines, three of them in scroll-back (rows 0 to 5).
class ScreenSearchSample : public ::testing::Test {
protected:
    // The three-row screen ends up showing rows 3 to 5. Row 2 holds two matches when case is
    // ignored, which tests the order within a row.
    ScreenSearchSample() { t.feed("error one\r\nfine\r\nERROR two error\r\nfine\r\nlast error\r\ndone"); }
    TestScreen t{3, 20};
    ScreenSearch s;
};

TEST_F(ScreenSearchSample, NextWalksToOlderOutputAndWraps) {
    // Within row 2 the right-hand match comes first, as the walk goes from newest to oldest. The
    // fifth call wraps to the newest match again.
    const std::vector<Hit> expected{{4, 5, 10}, {2, 10, 15}, {2, 0, 5}, {0, 0, 5}, {4, 5, 10}};
    for (const auto& e : expected) EXPECT_EQ(hit(s.findNext(t.screen, "error", {})), e);
}

TEST_F(ScreenSearchSample, PreviousWalksToNewerOutputAndWraps) {
    EXPECT_EQ(hit(s.findNext(t.screen, "error", {})), (Hit{4, 5, 10}));
    EXPECT_EQ(hit(s.findPrevious(t.screen, "error", {})), (Hit{0, 0, 5}));
    EXPECT_EQ(hit(s.findPrevious(t.screen, "error", {})), (Hit{2, 0, 5}));
}

TEST_F(ScreenSearchSample, CaseRuleAndMissingText) {
    EXPECT_EQ(hit(s.findNext(t.screen, "ERROR", {true})), (Hit{2, 0, 5}));
    // With case respected there is one match, so the next step wraps back to it.
    EXPECT_EQ(hit(s.findNext(t.screen, "ERROR", {true})), (Hit{2, 0, 5}));
    EXPECT_FALSE(s.findNext(t.screen, "absent", {}).has_value());
    // A search that finds nothing also drops the match that was current.
    EXPECT_FALSE(s.current(t.screen).has_value());
}

TEST_F(ScreenSearchSample, AQueryThatGrowsKeepsItsMatch) {
    (void)s.findNext(t.screen, "e", {});
    (void)s.findNext(t.screen, "e", {});
    // The newest "e" is in "done" on row 5, so the second call stands on row 4. Growing the query
    // to "er" must stay there and not step on to row 2.
    auto before = hit(s.current(t.screen));
    EXPECT_EQ(hit(s.findNext(t.screen, "er", {})).row, before.row);
}

TEST_F(ScreenSearchSample, SummaryCountsFromTheNewestUpToTheLimit) {
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1000), (SearchSummary{0, 4}));
    (void)s.findNext(t.screen, "error", {});
    (void)s.findNext(t.screen, "error", {});
    // The pair is the current match's position, counted from one at the newest, and the total.
    // With limit 1 the second match lies beyond the count, so its position becomes 0.
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1000), (SearchSummary{2, 4}));
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1), (SearchSummary{0, 1}));
    // The uppercase match drops out, leaving three. The position is 0 because the current match
    // was found under the other case rule.
    EXPECT_EQ(s.summary(t.screen, "error", {true}, 1000), (SearchSummary{0, 3}));
    EXPECT_EQ(s.summary(t.screen, "", {}, 1000), (SearchSummary{0, 0}));
    s.clear();
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.matchesInRow(t.screen, StableRow{2}).empty());
}

TEST(ScreenSearch, WideCharactersAndCaseFoldingMapToColumns) {
    TestScreen t(2, 20);
    t.feed("中文 Straße ÉTÉ");
    ScreenSearch s;
    // Columns differ from both bytes and characters: the two wide characters fill columns 0 to 4
    // and the space column 4, so the word starts at 5.
    EXPECT_EQ(hit(s.findNext(t.screen, "straße", {})), (Hit{0, 5, 11}));
    EXPECT_EQ(hit(s.findNext(t.screen, "文", {})), (Hit{0, 2, 4}));
    EXPECT_EQ(hit(s.findNext(t.screen, "été", {})), (Hit{0, 12, 15}));
}

TEST(ScreenSearch, AnEvictedMatchIsNoLongerCurrent) {
    // Two rows and one line of scroll-back keep three lines. Five lines in all push out rows 0 and
    // 1, and the match with them.
    TestScreen t(2, 10, 1);
    t.feed("needle\r\nx\r\ny");
    ScreenSearch s;
    EXPECT_EQ(hit(s.findNext(t.screen, "needle", {})), (Hit{0, 0, 6}));
    t.feed("\r\nz\r\nw");
    EXPECT_FALSE(s.current(t.screen).has_value());
    EXPECT_FALSE(s.findNext(t.screen, "needle", {}).has_value());
}

TEST(ScreenSearch, RevealingAMatchInScrollbackScrollsToIt) {
    TestScreen t(2, 10);
    t.feed("needle\r\n1\r\n2\r\n3\r\n4\r\n5");
    ScreenSearch s;
    auto m = s.findNext(t.screen, "needle", {});
    ASSERT_TRUE(m.has_value());
    t.screen.revealRow(m->row);
    // Together the two checks say that the row lies inside the viewport, without fixing where in
    // it.
    EXPECT_LE(t.screen.viewportTop(), m->row);
    EXPECT_GT(t.screen.viewportTop().value + t.screen.rows(), m->row.value);
}


// --- Results that follow the screen's layout ---------------------------------

namespace layouts {

// Every match of `query` in what the screen keeps, counted from its copy:
// logical lines joined, non-overlapping from the left.
int countInCopy(const Screen& s, std::string_view query) {
    const std::string text = s.text(s.oldestRow(), Column{0}, s.lastRow(), Column{s.cols()});
    int n = 0;
    // Stepping on by the query's length keeps matches from overlapping. The query must not be
    // empty, or the position would never advance.
    for (std::size_t at = text.find(query); at != std::string::npos; at = text.find(query, at + query.size())) ++n;
    return n;
}

// The matches a search holds, row by row, read through matchesInRow.
std::vector<SearchMatch> heldMatches(const ScreenSearch& s, const Screen& screen) {
    std::vector<SearchMatch> out;
    for (StableRow r = screen.oldestRow(); r <= screen.lastRow(); ++r.value) {
        // A match is taken only at the row where it starts, so one that is also returned for a row
        // it runs on into is not listed twice.
        for (const auto& m : s.matchesInRow(screen, r)) {
            if (m.row == r) out.push_back(m);
        }
    }
    return out;
}

// A search that has kept up (refreshed, slices run) agrees with a fresh one
// and with the screen's copy.
void expectWholeScan(ScreenSearch& s, const Screen& screen, std::string_view query) {
    // The order matters: refresh takes in the screen's changes, then slices run until none is
    // left. Only then are the counts complete.
    s.refresh(screen);
    while (s.runSlice(screen)) {
    }
    ScreenSearch fresh;
    (void)fresh.findNext(screen, query, {true});
    while (fresh.runSlice(screen)) {
    }
    const int whole = countInCopy(screen, query);
    // The large limit keeps the totals from being cut short. Case is respected throughout, since
    // the count in the copy compares exact bytes.
    EXPECT_EQ(fresh.summary(screen, query, {true}, 1 << 30).total, whole);
    EXPECT_EQ(s.summary(screen, query, {true}, 1 << 30).total, whole);
    EXPECT_EQ(heldMatches(s, screen), heldMatches(fresh, screen));
}

TEST(SearchAcrossLayouts, AnAlternateScreenSearchAfterThePaneGrowsTaller) {
    TestScreen t(24, 80, 1000);
    for (int i = 0; i < 100; ++i) t.feed("line " + std::to_string(i) + "\r\n");
    t.feed("\x1b[?1049h\x1b[H\x1b[2J\x1b[5;1Ha");
    ScreenSearch s;
    ASSERT_TRUE(s.findNext(t.screen, "a", {true}).has_value());
    t.screen.resize(40, 80);
    expectWholeScan(s, t.screen, "a");
    // None of the hundred lines holds an "a", so the single match is the one written on the
    // alternate screen.
    EXPECT_EQ(s.summary(t.screen, "a", {true}, 1000).total, 1);
}

TEST(SearchAcrossLayouts, TheProgramLeavesTheAlternateScreen) {
    TestScreen t(24, 80, 1000);
    for (int i = 0; i < 123; ++i) t.feed("x" + std::to_string(i) + "\r\n");
    t.feed("\x1b[?1049h\x1b[Hx on the alternate screen");
    ScreenSearch s;
    ASSERT_TRUE(s.findNext(t.screen, "x", {true}).has_value());
    // The 123 lines of the main screen do not count while the alternate screen is shown; they must
    // all be found again once it is left.
    EXPECT_EQ(s.summary(t.screen, "x", {true}, 1000).total, 1);
    t.feed("\x1b[?1049l");
    expectWholeScan(s, t.screen, "x");
    EXPECT_EQ(s.summary(t.screen, "x", {true}, 1000).total, 123);
}

TEST(SearchAcrossLayouts, AWriteIntoThePadOfAWrappedRowIsText) {
    // "中" leaves column 5 of the first row blank; "a" then goes there.
    TestScreen t(2, 5, 100);
    // Four letters leave one column, so the wide character wraps. The later "a" fills that gap and
    // the copied line reads "abcda中e". The newlines then scroll both rows away.
    t.feed("abcd中e\x1b[1;5Ha\x1b[2;3H\r\n\r\n\r\n");
    ScreenSearch s;
    ASSERT_TRUE(s.findNext(t.screen, "a", {true}).has_value());
    expectWholeScan(s, t.screen, "a");
    EXPECT_EQ(countInCopy(t.screen, "a"), 2);
}

// Random output, resizes and screen switches; after each step the search,
// kept up as the engine keeps it, equals a whole scan.
TEST(SearchAcrossLayouts, RandomOutputResizesAndSwitches) {
    // The line break is listed three times to make it likelier, so lines do reach scroll-back. The
    // fullwidth letter is a different character from "a" and must not match.
    static const char* const pieces[] = {"a", "ab", "b a", "中a", "😀", "aaaa", " ", "xyz", "ａ",
                                         "\r\n", "\r\n", "\r\n", "\x1b[K", "\x1b[3D", "\x1b[2;3H", "\x1b[J", "\r"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, so `n` must be above zero.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Scroll-back is held to 50 lines so that long runs also evict rows that the search has
        // already scanned.
        TestScreen t(3 + pick(10), 2 + pick(30), 50);
        ScreenSearch s;
        const char* query = pick(2) == 0 ? "a" : "ab";
        for (int step = 0; step < 60; ++step) {
            switch (pick(8)) {
                case 0: t.screen.resize(1 + pick(14), 1 + pick(40)); break;
                case 1: t.feed(pick(2) == 0 ? "\x1b[?1049h" : "\x1b[?1049l"); break;
                case 2: (void)s.findNext(t.screen, query, {true}); break;
                case 3: t.screen.setScrollOffset(pick(60)); break;
                // Four of the eight values land here, so about half of the steps write output.
                default:
                    for (int i = pick(30); i > 0; --i) t.feed(pieces[pick(static_cast<int>(std::size(pieces)))]);
                    break;
            }
            // Until the first findNext there is no query to keep up, so there is nothing to
            // compare.
            if (s.active()) {
                SCOPED_TRACE("step " + std::to_string(step));
                expectWholeScan(s, t.screen, query);
                // Later steps build on the same search and screen, so the first failure ends the
                // run with its seed and step in the trace.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace layouts

}  // namespace
}  // namespace orvane::terminal
