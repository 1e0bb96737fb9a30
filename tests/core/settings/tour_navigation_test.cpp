/*
 * Tests the movement through a tour of 13 pages, numbered 0 to 12, and what the pages show. The
 * state is the current page and the last direction; a move updates both and reports an effect,
 * while a refused one leaves them alone. Keys and buttons lead to the same moves, and finish is
 * only reported, with the page unchanged. The direction then decides from which side a page slides
 * in.
 */
#include "core/settings/tour_navigation.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Effect = TourNavigation::Effect;
using Key = TourNavigation::Key;

TourNavigation at(int step, bool forward = true) { return {step, forward}; }

// The direction comes from comparing the target with the current page: 9 to 5 is backward, 5 to 12
// forward even after a step back. Targets out of range are refused, not clamped, so 99 does not
// land on 12.
TEST(TourNavigation, GoToMovesOnlyToAnotherPageInRangeAndRemembersTheDirection) {
    const struct {
        TourNavigation from;
        int target;
        Effect effect;
        TourNavigation after;
    } cases[] = {
        {at(0), 1, Effect::moved, at(1, true)},
        {at(9), 5, Effect::moved, at(5, false)},
        {at(5, false), 12, Effect::moved, at(12, true)},
        // The page shown: nothing, the direction kept.
        {at(4, false), 4, Effect::none, at(4, false)},
        {at(0), -1, Effect::none, at(0)},
        {at(12), 13, Effect::none, at(12)},
        {at(3, false), 99, Effect::none, at(3, false)},
    };
    for (const auto& c : cases) {
        TourNavigation nav = c.from;
        EXPECT_EQ(nav.goTo(c.target), c.effect) << c.from.step << " -> " << c.target;
        EXPECT_EQ(nav, c.after) << c.from.step << " -> " << c.target;
    }
}

// Enter and Right differ on the last page: Enter finishes the tour, Right does nothing. The step
// stays at 12 either way, so the caller has to act on the effect to close the tour.
TEST(TourNavigation, KeysAndButtonsByPage) {
    const struct {
        int step;
        Key key;
        Effect effect;
        int stepAfter;
    } cases[] = {
        {0, Key::enter, Effect::moved, 1},
        {11, Key::enter, Effect::moved, 12},
        {12, Key::enter, Effect::finish, 12},
        {0, Key::escape, Effect::finish, 0},
        {11, Key::escape, Effect::finish, 11},
        // No Skip on the last page, so Escape has nothing to press.
        {12, Key::escape, Effect::none, 12},
        {0, Key::right, Effect::moved, 1},
        {12, Key::right, Effect::none, 12},
        {0, Key::left, Effect::none, 0},
        {12, Key::left, Effect::moved, 11},
    };
    for (const auto& c : cases) {
        TourNavigation nav = at(c.step);
        EXPECT_EQ(nav.press(c.key), c.effect) << c.step << " key " << static_cast<int>(c.key);
        EXPECT_EQ(nav.step, c.stepAfter) << c.step << " key " << static_cast<int>(c.key);
    }
    // Back and the previous page go nowhere from the first page; Next ends
    // the tour only from the last.
    TourNavigation first;
    EXPECT_EQ(first.previousPage(), Effect::none);
    EXPECT_EQ(first.advance(), Effect::moved);
    TourNavigation last = at(12);
    // nextPage is refused without leaving page 12, which is what lets the advance after it finish.
    EXPECT_EQ(last.nextPage(), Effect::none);
    EXPECT_EQ(last.advance(), Effect::finish);
    EXPECT_EQ(last.step, 12);
}

TEST(TourNavigation, ChromeFollowsThePage) {
    const struct {
        int step;
        bool back, skip;
        std::string_view primary;
    } cases[] = {
        {0, false, true, "tour.next"},
        {1, true, true, "tour.next"},
        {11, true, true, "tour.next"},
        {12, true, false, "tour.start"},
    };
    for (const auto& c : cases) {
        const TourNavigation nav = at(c.step);
        EXPECT_EQ(nav.backEnabled(), c.back) << c.step;
        EXPECT_EQ(nav.skipShown(), c.skip) << c.step;
        EXPECT_EQ(nav.primaryKey(), c.primary) << c.step;
    }
}

// The two offsets have opposite signs: going forward, the new page comes in from 44 and the old
// one leaves to -44; going back swaps them.
TEST(TourNavigation, PagesSlideInFromTheSideTheirDirectionSays) {
    TourNavigation nav;
    ASSERT_EQ(nav.goTo(9), Effect::moved);
    EXPECT_EQ(nav.enterOffset(), 44);
    EXPECT_EQ(nav.leaveOffset(), -44);
    ASSERT_EQ(nav.goTo(5), Effect::moved);
    EXPECT_EQ(nav.enterOffset(), -44);
    EXPECT_EQ(nav.leaveOffset(), 44);
}

// Notifications has to be the last page, as the count is its value plus one.
TEST(TourNavigation, PageTable) {
    EXPECT_EQ(TourNavigation::stepCount, static_cast<int>(TourPage::notifications) + 1);
    int feature = 0;
    for (int i = 0; i < TourNavigation::stepCount; ++i) {
        const auto page = static_cast<TourPage>(i);
        if (isFeaturePage(page)) ++feature;
        EXPECT_FALSE(tourPageTexts(page).title.empty()) << i;
        EXPECT_FALSE(tourPageTexts(page).body.empty()) << i;
    }
    EXPECT_EQ(feature, 10);
    EXPECT_FALSE(isFeaturePage(TourPage::welcome));
    EXPECT_TRUE(isFeaturePage(TourPage::projects));
    EXPECT_TRUE(isFeaturePage(TourPage::remote));
    EXPECT_EQ(tourPageTexts(TourPage::shipped), (TourPageTexts{"tour.shipped.title", "tour.shipped.body"}));
    // The keys say perms although the page is called notifications, so text keys can't be built
    // from page names.
    EXPECT_EQ(tourPageTexts(TourPage::notifications), (TourPageTexts{"tour.perms.title", "tour.perms.body"}));
}

}  // namespace
}  // namespace orvane
