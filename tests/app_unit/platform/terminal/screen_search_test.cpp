#include "app/platform/terminal/screen_search.hpp"

#include <gtest/gtest.h>

#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

using testing::TestScreen;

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
    ScreenSearchSample() { t.feed("error one\r\nfine\r\nERROR two error\r\nfine\r\nlast error\r\ndone"); }
    TestScreen t{3, 20};
    ScreenSearch s;
};

TEST_F(ScreenSearchSample, NextWalksToOlderOutputAndWraps) {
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
    EXPECT_EQ(hit(s.findNext(t.screen, "ERROR", {true})), (Hit{2, 0, 5}));
    EXPECT_FALSE(s.findNext(t.screen, "absent", {}).has_value());
    EXPECT_FALSE(s.current(t.screen).has_value());
}

TEST_F(ScreenSearchSample, AQueryThatGrowsKeepsItsMatch) {
    (void)s.findNext(t.screen, "e", {});
    (void)s.findNext(t.screen, "e", {});
    auto before = hit(s.current(t.screen));
    EXPECT_EQ(hit(s.findNext(t.screen, "er", {})).row, before.row);
}

TEST_F(ScreenSearchSample, SummaryCountsFromTheNewestUpToTheLimit) {
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1000), (SearchSummary{0, 4}));
    (void)s.findNext(t.screen, "error", {});
    (void)s.findNext(t.screen, "error", {});
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1000), (SearchSummary{2, 4}));
    EXPECT_EQ(s.summary(t.screen, "error", {}, 1), (SearchSummary{0, 1}));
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
    EXPECT_EQ(hit(s.findNext(t.screen, "straße", {})), (Hit{0, 5, 11}));
    EXPECT_EQ(hit(s.findNext(t.screen, "文", {})), (Hit{0, 2, 4}));
    EXPECT_EQ(hit(s.findNext(t.screen, "été", {})), (Hit{0, 12, 15}));
}

TEST(ScreenSearch, AnEvictedMatchIsNoLongerCurrent) {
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
    EXPECT_LE(t.screen.viewportTop(), m->row);
    EXPECT_GT(t.screen.viewportTop().value + t.screen.rows(), m->row.value);
}

}  // namespace
}  // namespace orvane::terminal
