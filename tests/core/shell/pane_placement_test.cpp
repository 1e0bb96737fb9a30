/*
 * Checks where a session goes when it is started and how room for a new pane is made. place takes
 * a tree and a Request and returns a new tree with the leaf to focus, while makeRoom returns a
 * tree with the leaf that is free to use. Both draw new ids from the source passed in, so a
 * Counter makes the results predictable, and trees are mostly compared through the text from
 * describe.
 */
#include "core/shell/pane_placement.hpp"

#include <gtest/gtest.h>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;
using PanePlacement::place;
using PanePlacement::Request;

constexpr PaneNode::Size kWide{1200, 800};
// An area of 0 × 0 leaves no pane large enough to halve, which forces the choice among existing
// panes.
constexpr PaneNode::Size kNone{0, 0};

// Builds a Request from small numbers. The pending pane is absent and splitting is allowed unless
// a test says otherwise.
Request start(std::uint32_t session, std::optional<std::uint32_t> focused, PaneNode::Size area,
              std::optional<std::uint32_t> pending = std::nullopt, bool allowSplit = true) {
    Request r;
    r.sessionID = id(session);
    if (focused) r.focusedEntry = id(*focused);
    if (pending) r.pendingLeaf = id(*pending);
    r.allowSplit = allowSplit;
    r.area = area;
    return r;
}

// Three sessions started one after another in a 1200 × 800 area: the second
// halves the only pane side by side, the third stacks in the right half,
// whose 598 points across cannot be halved (296.5 < 400) while its height can
// (397.5 ≥ 140).
TEST(PanePlacement, SplitsSideBySideThenStacksInAWideArea) {
    Counter ids{50};
    auto first = place(L(1), start(100, std::nullopt, kWide), ids.source());
    EXPECT_EQ(describe(first.tree), "L1@100");
    EXPECT_EQ(first.focus, id(1));

    // Half the width is (1200 − 5) / 2 = 597.5, above the 400 needed, so the split is side by
    // side. The split takes id 50 and the new leaf 51; the first start used an empty pane and drew
    // no id.
    auto second = place(first.tree, start(101, 1, kWide), ids.source());
    EXPECT_EQ(describe(second.tree), "H50[0.5 L1@100, 0.5 L51@101]");
    EXPECT_EQ(second.focus, id(51));

    // The source goes on with the same Counter, so the stacked split is 52 and its new leaf 53.
    auto third = place(second.tree, start(102, 51, kWide), ids.source());
    EXPECT_EQ(describe(third.tree), "H50[0.5 L1@100, 0.5 V52[0.5 L51@101, 0.5 L53@102]]");
    EXPECT_EQ(third.focus, id(53));
}

struct PlaceCase {
    const char* name;
    PaneNode tree;
    Request request;
    std::string expected;
    std::optional<std::uint32_t> focus;
};

// The cases fix the order of choice: the pane that already shows the session, then the pending
// pane, then an empty one, and with no split possible the focused pane, whose session is replaced.
TEST(PanePlacement, ChoosesThePane) {
    const PlaceCase cases[] = {
        {"already shown: keeps its pane, takes the focus", H(10, {L(1, 100), L(2, 101)}, {0.5, 0.5}),
         start(101, 1, kWide, 1), "H10[0.5 L1@100, 0.5 L2@101]", 2},
        {"an empty pane before the focused one, no split", H(10, {L(1, 100), L(2)}, {0.5, 0.5}), start(102, 1, kWide),
         "H10[0.5 L1@100, 0.5 L2@102]", 2},
        {"the pending pane wins over an empty one, even when it shows a session",
         H(10, {L(1, 100), L(2)}, {0.5, 0.5}), start(102, 2, kWide, 1), "H10[0.5 L1@102, 0.5 L2]", 1},
        {"a pending pane the tree does not hold is not used", L(1, 100), start(102, 1, kNone, 9),
         "L1@102", 1},
        {"0 × 0 and every pane full: the focused pane's session is replaced",
         H(10, {L(1, 100), L(2, 101)}, {0.5, 0.5}), start(102, 2, kNone), "H10[0.5 L1@100, 0.5 L2@102]", 2},
        {"a stale focused entry falls back to the first leaf", H(10, {L(1, 100), L(2, 101)}, {0.5, 0.5}),
         start(102, 9, kNone), "H10[0.5 L1@102, 0.5 L2@101]", 1},
        {"no split allowed: the focused pane even in a wide area", H(10, {L(1, 100), L(2, 101)}, {0.5, 0.5}),
         start(102, 2, kWide, std::nullopt, false), "H10[0.5 L1@100, 0.5 L2@102]", 2},
    };
    for (const auto& c : cases) {
        Counter ids{50};
        auto got = place(c.tree, c.request, ids.source());
        EXPECT_EQ(describe(got.tree), c.expected) << c.name;
        EXPECT_EQ(got.focus, c.focus ? std::optional(id(*c.focus)) : std::nullopt) << c.name;
    }
}

// The focused pane cannot be halved, so the largest other one is split; of
// two equal ones the first in depth-first order.
TEST(PanePlacement, MakesRoomInTheLargestOtherPane) {
    // Three panes side by side over 2400 × 283: the focused first one is 478
    // wide ((478 − 5) / 2 < 400) and none can be stacked ((283 − 5) / 2 < 140).
    const PaneNode::Size area{2400, 283};
    // In the first row the third pane has the largest share, and its 0.42 is divided into 0.21 and
    // 0.21. The new leaf joins the existing row, so only one id, 50, is drawn.
    const struct {
        double second, third;
        std::string expected;
    } cases[] = {
        {0.38, 0.42, "H10[0.2 L1@100, 0.38 L2@101, 0.21 L3@102, 0.21 L50]"},
        {0.4, 0.4, "H10[0.2 L1@100, 0.2 L2@101, 0.2 L50, 0.4 L3@102]"},
    };
    for (const auto& c : cases) {
        // A new Counter per case, or the second case would not get leaf 50 again.
        Counter ids{50};
        const PaneNode tree = H(10, {L(1, 100), L(2, 101), L(3, 102)}, {0.2, c.second, c.third});
        auto room = PanePlacement::makeRoom(tree, id(1), area, ids.source());
        EXPECT_EQ(describe(room.tree), c.expected) << c.second;
        EXPECT_EQ(room.leaf, id(50)) << c.second;
    }

    // Without a focused pane there is no leaf to offer. With one but no space, the focused leaf
    // itself is returned, and the tree stays as it was in both cases.
    Counter ids{50};
    const PaneNode one = L(1, 100);
    auto none = PanePlacement::makeRoom(one, std::nullopt, {1200, 800}, ids.source());
    EXPECT_EQ(none.tree, one);
    EXPECT_EQ(none.leaf, std::nullopt);
    auto full = PanePlacement::makeRoom(one, id(1), {0, 0}, ids.source());
    EXPECT_EQ(full.tree, one);
    EXPECT_EQ(full.leaf, id(1));
}

}  // namespace
}  // namespace orvane
