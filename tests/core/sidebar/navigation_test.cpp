/*
 * Checks how the sidebar's entries are split between a compact strip and full rows, and how one
 * overlay toggle behaves. Layouts are flattened to strings of words by names(), so one comparison
 * covers both membership and order. The toggle test passes in its own read, close and write
 * callbacks and logs the last two, which makes their order visible.
 */
#include "core/sidebar/navigation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/sidebar/overlay_toggle.hpp"

namespace orvane {
namespace {

// The words are the test's own: discover prints as radar and diff as review. An enumerator added
// later needs a case here, or it adds no word to the string.
std::string names(const std::vector<NavItem>& items) {
    std::string out;
    for (NavItem item : items) {
        if (!out.empty()) out += ' ';
        switch (item) {
            case NavItem::discover: out += "radar"; break;
            case NavItem::shipped: out += "shipped"; break;
            case NavItem::quota: out += "quota"; break;
            case NavItem::servers: out += "servers"; break;
            case NavItem::diff: out += "review"; break;
            case NavItem::history: out += "history"; break;
            case NavItem::cost: out += "cost"; break;
        }
    }
    return out;
}

TEST(Navigation, OrdersTheRowsAndTheCompactStrip) {
    // Under 940 the layout is compact, and 940 itself is not. Quota appears when either agent flag
    // is set, review when something is selected. In the compact form quota and servers stay as
    // rows and the others move to the strip.
    const struct {
        double height;
        bool claude, codex, selected;
        const char* strip;
        const char* rows;
    } cases[] = {
        {940, false, false, false, "", "radar shipped servers history cost"},
        {1000, true, false, true, "", "radar shipped quota servers review history cost"},
        {940, false, true, false, "", "radar shipped quota servers history cost"},
        {939.9, false, false, false, "radar shipped history cost", "servers"},
        {939.9, true, true, true, "radar shipped review history cost", "quota servers"},
        {0, false, false, true, "radar shipped review history cost", "servers"},
    };
    for (const auto& c : cases) {
        const NavLayout layout = navigationLayout({c.height, c.claude, c.codex, c.selected});
        EXPECT_EQ(layout.compact, c.height < 940) << c.height;
        EXPECT_EQ(names(layout.strip), c.strip) << c.height << c.claude << c.codex << c.selected;
        EXPECT_EQ(names(layout.rows), c.rows) << c.height << c.claude << c.codex << c.selected;
    }
}

TEST(Navigation, ToggleClosesEverythingThenWritesTheNegationOfTheFlagBefore) {
    // Two flags and a close that clears both: the same store shape as the app's.
    struct Flags {
        bool history = false;
        bool cost = false;
    };
    std::string calls;
    // The member pointer picks which flag to read and write, while the close callback resets both.
    auto toggle = [&](Flags& f, bool Flags::*flag) {
        toggleOverlay([&] { return f.*flag; },
                      [&] {
                          calls += 'c';
                          f = {};
                      },
                      [&](bool v) {
                          calls += v ? 'T' : 'F';
                          f.*flag = v;
                      });
    };
    Flags f;
    toggle(f, &Flags::history);
    EXPECT_TRUE(f.history);
    toggle(f, &Flags::cost);  // switches
    EXPECT_FALSE(f.history);
    EXPECT_TRUE(f.cost);
    toggle(f, &Flags::cost);  // the open one closes all
    EXPECT_FALSE(f.history || f.cost);
    // Each toggle closes first and writes second. The third writes F because the flag was read as
    // true before the close cleared it; read afterwards it would be false, and the overlay would
    // open again.
    EXPECT_EQ(calls, "cTcTcF");
}

}  // namespace
}  // namespace orvane
