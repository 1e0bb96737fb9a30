/*
 * Checks the pane tree's edits and queries by comparing whole trees. Edits run as table rows: a
 * starting tree, a callable that applies the edit, and the tree expected afterwards. Small helpers
 * wrap the member calls in lambdas of one signature, so edits with different arguments fit the
 * same table. New ids come from a counter that restarts for each row, so expected trees can spell
 * them out as numbers. Queries, equality and the replacement of unusable fractions are asserted
 * directly.
 */
#include "core/model/pane_node.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

// Every edit draws new ids from 50 on.
struct EditCase {
    const char* name;
    PaneNode before;
    std::function<std::optional<PaneNode>(const PaneNode&, const PaneNode::IdSource&)> edit;
    // Empty when the edit leaves no leaf at all, as when a lone root leaf is removed.
    std::optional<PaneNode> after;
};

void runEdits(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) {
        // Restarted per row, so the first id drawn is 50 whatever ran before. The source holds a
        // pointer to this counter, which must therefore outlive the call.
        Counter ids{50};
        auto before = c.before;
        EXPECT_EQ(c.edit(c.before, ids.source()), c.after) << c.name;
        EXPECT_EQ(c.before, before) << c.name << ": the input changed";
    }
}

// Captures by value, because the lambda sits in the table after these parameters are gone.
auto split(std::uint32_t leaf, PaneAxis axis) {
    return [=](const PaneNode& t, const PaneNode::IdSource& ids) { return t.splittingLeaf(id(leaf), axis, ids); };
}

// The row supplies the new leaf's id, so the source serves only a split that the insertion has to
// create: leaf 60 inside split 50.
auto insert(std::uint32_t newLeaf, std::uint32_t session, std::uint32_t target, PaneAxis axis, bool before) {
    return [=](const PaneNode& t, const PaneNode::IdSource& ids) {
        return t.insertingLeaf(id(newLeaf), id(session), id(target), axis, before, ids);
    };
}

auto remove(std::uint32_t leaf) {
    return [=](const PaneNode& t, const PaneNode::IdSource&) { return t.removingLeaf(id(leaf)); };
}

auto setFractions(std::uint32_t splitID, std::vector<double> f) {
    return [=](const PaneNode& t, const PaneNode::IdSource&) { return t.settingFractions(id(splitID), f); };
}

constexpr auto horizontal = PaneAxis::horizontal;
constexpr auto vertical = PaneAxis::vertical;

// The new leaf follows the old one and the two halve its fraction: 0.6 becomes 0.3 and 0.3, while
// other siblings keep theirs. Along the parent's axis only the leaf draws an id, so it is 50.
// Across it, or at the root, a new split draws 50 first and the leaf 51. A nested split takes over
// the old leaf's fraction.
TEST(PaneNode, SplittingLeaf) {
    runEdits({
        {"root leaf gets a new root split", L(1, 100), split(1, horizontal), H(50, {L(1, 100), L(51)}, {0.5, 0.5})},
        {"same axis adds a sibling", H(10, {L(1), L(2)}, {0.5, 0.5}), split(1, horizontal),
         H(10, {L(1), L(50), L(2)}, {0.25, 0.25, 0.5})},
        {"other axis nests a split", H(10, {L(1), L(2)}, {0.5, 0.5}), split(1, vertical),
         H(10, {V(50, {L(1), L(51)}, {0.5, 0.5}), L(2)}, {0.5, 0.5})},
        {"sibling in a nested split of the axis", H(10, {L(1), H(11, {L(2), L(3)}, {0.4, 0.6})}, {0.5, 0.5}),
         split(3, horizontal), H(10, {L(1), H(11, {L(2), L(3), L(50)}, {0.4, 0.3, 0.3})}, {0.5, 0.5})},
        {"last child of a vertical split", V(10, {H(11, {L(1), L(2)}, {0.5, 0.5}), L(3)}, {0.5, 0.5}),
         split(3, vertical), V(10, {H(11, {L(1), L(2)}, {0.5, 0.5}), L(3), L(50)}, {0.5, 0.25, 0.25})},
        {"unknown leaf", H(10, {L(1), L(2)}, {0.5, 0.5}), split(9, horizontal), H(10, {L(1), L(2)}, {0.5, 0.5})},
        {"a split id is no leaf", H(10, {L(1), L(2)}, {0.5, 0.5}), split(10, horizontal),
         H(10, {L(1), L(2)}, {0.5, 0.5})},
    });
}

// The target's share is halved as in a split, and the flag picks the side: leaf 60 docked before
// leaf 2 turns 0.5, 0.5 into 0.5, 0.25, 0.25. Across the parent's axis a nested split takes the
// target's place and its 0.7.
TEST(PaneNode, InsertingLeafDocksBeforeOrAfter) {
    runEdits({
        {"before the second of a vertical split", V(10, {L(1), L(2, 101)}, {0.5, 0.5}), insert(60, 100, 2, vertical, true),
         V(10, {L(1), L(60, 100), L(2, 101)}, {0.5, 0.25, 0.25})},
        {"after the first of a vertical split", V(10, {L(1), L(2)}, {0.5, 0.5}), insert(60, 100, 1, vertical, false),
         V(10, {L(1), L(60, 100), L(2)}, {0.25, 0.25, 0.5})},
        {"leading of a root leaf", L(1, 101), insert(60, 100, 1, horizontal, true),
         H(50, {L(60, 100), L(1, 101)}, {0.5, 0.5})},
        {"trailing of a root leaf", L(1, 101), insert(60, 100, 1, horizontal, false),
         H(50, {L(1, 101), L(60, 100)}, {0.5, 0.5})},
        {"top inside a horizontal split nests", H(10, {L(1), L(2)}, {0.3, 0.7}), insert(60, 100, 2, vertical, true),
         H(10, {L(1), V(50, {L(60, 100), L(2)}, {0.5, 0.5})}, {0.3, 0.7})},
        {"unknown target", L(1), insert(60, 100, 9, horizontal, true), L(1)},
    });
}

// Remaining fractions are divided by their sum, so 0.25 and 0.25 become 0.5 each; a sum of zero
// cannot be a divisor, so zeros stay. A split left with one child gives way to that child, which
// inherits the split's fraction, and one left with none disappears. This reaches other splits even
// when the leaf is unknown: 0.5 and 1.5 become 0.25 and 0.75.
TEST(PaneNode, RemovingLeafCollapsesAndNormalises) {
    runEdits({
        {"root split of two leaves", H(10, {L(1), L(2)}, {0.5, 0.5}), remove(1), L(2)},
        {"remaining leaf takes the split's place and fraction",
         H(10, {L(1), V(11, {L(2), L(3)}, {0.5, 0.5})}, {0.25, 0.75}), remove(2), H(10, {L(1), L(3)}, {0.25, 0.75})},
        {"first of three", H(10, {L(1), L(2), L(3)}, {0.5, 0.25, 0.25}), remove(1), H(10, {L(2), L(3)}, {0.5, 0.5})},
        {"zero fraction removed", H(10, {L(1), L(2), L(3)}, {0.3, 0.3, 0.0}), remove(3),
         H(10, {L(1), L(2)}, {0.5, 0.5})},
        {"siblings all zero stay zero", H(10, {L(1), L(2), L(3)}, {0.0, 0.0, 1.0}), remove(3),
         H(10, {L(1), L(2)}, {0.0, 0.0})},
        {"only leaf", L(1), remove(1), std::nullopt},
        {"unknown leaf still normalises every split", H(10, {L(1), V(11, {L(2), L(3)}, {1.0, 3.0})}, {0.5, 1.5}),
         remove(9), H(10, {L(1), V(11, {L(2), L(3)}, {0.25, 0.75})}, {0.25, 0.75})},
        {"a one-child split from a file does not survive", H(10, {L(1), V(11, {L(2)}, {1.0})}, {0.5, 0.5}),
         remove(1), L(2)},
        {"a childless split counts as nothing", H(10, {L(1), V(11, {}, {})}, {0.5, 0.5}), remove(1), std::nullopt},
        {"no merge with a parent of the same axis", H(10, {L(1), V(11, {L(2), H(12, {L(3), L(4)}, {0.5, 0.5})}, {0.5, 0.5})}, {0.5, 0.5}),
         remove(2), H(10, {L(1), H(12, {L(3), L(4)}, {0.5, 0.5})}, {0.5, 0.5})},
    });
}

// The list must have one value per child, or the tree stays as it was. One NaN, infinite or
// negative value discards the whole list for equal shares, while 2, 3, 0 is kept although it does
// not add up to 1.
TEST(PaneNode, SettingFractions) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const auto tree = H(10, {L(1), V(11, {L(2), L(3), L(4)}, {0.2, 0.3, 0.5})}, {0.5, 0.5});
    // Rebuilds the tree with only the inner list changed, so each comparison also proves that the
    // outer split kept 0.5, 0.5.
    auto withInner = [](std::vector<double> f) {
        return H(10, {L(1), V(11, {L(2), L(3), L(4)}, std::move(f))}, {0.5, 0.5});
    };
    const double third = 1.0 / 3;
    runEdits({
        {"nested split", tree, setFractions(11, {0.1, 0.1, 0.8}), withInner({0.1, 0.1, 0.8})},
        {"values taken unchecked", tree, setFractions(11, {2, 3, 0}), withInner({2, 3, 0})},
        {"wrong count changes nothing", tree, setFractions(11, {0.5, 0.5}), tree},
        {"a leaf id changes nothing", tree, setFractions(2, {1}), tree},
        // A drag must never leave a NaN or negative pane size behind.
        {"NaN gives equal shares", tree, setFractions(11, {0.5, nan, 0.5}), withInner({third, third, third})},
        {"infinity gives equal shares", tree, setFractions(11, {inf, 0.5, 0.5}), withInner({third, third, third})},
        {"negative gives equal shares", tree, setFractions(11, {-0.5, 1, 0.5}), withInner({third, third, third})},
    });
}

// Assigning touches the one leaf named by id, so a session can show in several leaves at once.
// Detaching searches by session instead and empties leaves 1 and 3 together.
TEST(PaneNode, AssigningAndDetachingSessions) {
    const auto tree = H(10, {L(1, 100), V(11, {L(2), L(3, 100)}, {0.5, 0.5})}, {0.4, 0.6});
    runEdits({
        {"assign leaves other leaves showing it", tree,
         [](const PaneNode& t, auto&) { return t.assigningSession(id(2), id(100)); },
         H(10, {L(1, 100), V(11, {L(2, 100), L(3, 100)}, {0.5, 0.5})}, {0.4, 0.6})},
        {"assign none empties", tree, [](const PaneNode& t, auto&) { return t.assigningSession(id(1), std::nullopt); },
         H(10, {L(1), V(11, {L(2), L(3, 100)}, {0.5, 0.5})}, {0.4, 0.6})},
        {"assign to unknown leaf", tree, [](const PaneNode& t, auto&) { return t.assigningSession(id(9), id(101)); },
         tree},
        {"detach empties every leaf showing it", tree,
         [](const PaneNode& t, auto&) { return t.detachingSession(id(100)); },
         H(10, {L(1), V(11, {L(2), L(3)}, {0.5, 0.5})}, {0.4, 0.6})},
    });
}

TEST(PaneNode, EmptyShapeCopyAndPresets) {
    // These ids fix the order of drawing: a parent before its children, and the first child's
    // whole subtree before the second. Hence 51 for the first row, 52 and 53 for its leaves, then
    // 54 for the second row.
    const auto grid = V(50, {H(51, {L(52), L(53)}, {0.5, 0.5}), H(54, {L(55), L(56)}, {0.5, 0.5})}, {0.5, 0.5});
    runEdits({
        {"grid", L(1), [](const PaneNode&, const auto& ids) { return PaneNode::grid(ids); }, grid},
        {"two columns", L(1), [](const PaneNode&, const auto& ids) { return PaneNode::twoColumns(ids); },
         H(50, {L(51), L(52)}, {0.5, 0.5})},
        {"two rows", L(1), [](const PaneNode&, const auto& ids) { return PaneNode::twoRows(ids); },
         V(50, {L(51), L(52)}, {0.5, 0.5})},
        {"one plus two", L(1), [](const PaneNode&, const auto& ids) { return PaneNode::onePlusTwo(ids); },
         H(50, {L(51), V(52, {L(53), L(54)}, {0.5, 0.5})}, {0.5, 0.5})},
        {"copy of a filled grid: new ids, no sessions, same axes and fractions",
         V(1, {H(2, {L(3, 100), L(4)}, {0.3, 0.7}), H(5, {L(6), L(7, 101)}, {0.5, 0.5})}, {0.6, 0.4}),
         [](const PaneNode& t, const auto& ids) { return t.emptyShapeCopy(ids); },
         V(50, {H(51, {L(52), L(53)}, {0.3, 0.7}), H(54, {L(55), L(56)}, {0.5, 0.5})}, {0.6, 0.4})},
    });

    // Without a source every node gets a fresh random id.
    auto a = PaneNode::grid(), b = a.emptyShapeCopy();
    auto ids = a.leafIDs(), copied = b.leafIDs();
    ids.push_back(a.id());
    for (const auto& u : copied) EXPECT_EQ(std::count(ids.begin(), ids.end(), u), 0);
    EXPECT_NE(a.id(), b.id());
}

TEST(PaneNode, Queries) {
    const auto tree = H(10, {L(1), V(11, {L(2, 100), L(3), L(4, 100)}, {0.2, 0.3, 0.5}), L(5, 101)}, {0.3, 0.3, 0.4});
    EXPECT_EQ(tree.leafIDs(), (std::vector{id(1), id(2), id(3), id(4), id(5)}));
    EXPECT_EQ(tree.sessionIDs(), (std::vector{id(100), id(100), id(101)}));
    EXPECT_EQ(tree.sessionIDOfLeaf(id(5)), id(101));
    EXPECT_EQ(tree.sessionIDOfLeaf(id(3)), std::nullopt);
    // A split's id gives the same empty answer as a leaf without a session; the result does not
    // tell them apart.
    EXPECT_EQ(tree.sessionIDOfLeaf(id(11)), std::nullopt);
    // Leaves 2 and 4 both show session 100; the first in leaf order wins.
    EXPECT_EQ(tree.leafIDOfSession(id(100)), id(2));
    EXPECT_EQ(tree.leafIDOfSession(id(102)), std::nullopt);
    EXPECT_EQ(tree.firstEmptyLeafID(), id(1));
    EXPECT_EQ(V(11, {L(2, 100), L(3)}, {0.5, 0.5}).firstEmptyLeafID(), id(3));
    EXPECT_EQ(L(2, 100).firstEmptyLeafID(), std::nullopt);

    Counter ids{50};
    EXPECT_EQ(PaneNode::onePlusTwo(ids.source()).leafIDs(), (std::vector{id(51), id(53), id(54)}));
}

TEST(PaneNode, EqualityIsStructural) {
    EXPECT_EQ(H(10, {L(1), L(2)}, {0.5, 0.5}), H(10, {L(1), L(2)}, {0.5, 0.5}));
    EXPECT_NE(H(10, {L(1), L(2)}, {0.5, 0.5}), V(10, {L(1), L(2)}, {0.5, 0.5}));
    EXPECT_NE(H(10, {L(1), L(2)}, {0.5, 0.5}), H(10, {L(2), L(1)}, {0.5, 0.5}));
    // The lists differ by only 0.0000001, so equality must not round fractions.
    EXPECT_NE(H(10, {L(1), L(2)}, {0.5, 0.5}), H(10, {L(1), L(2)}, {0.5, 0.5000001}));
    EXPECT_NE(L(1), L(1, 100));
    EXPECT_NE(L(10), H(10, {}, {}));
}

// Building a split replaces an unusable list with equal shares, so code that walks the children
// can index the fractions alongside them. Usable lists keep their values, whatever they add up to.
TEST(PaneNode, FractionsAlwaysFitTheChildren) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; std::vector<double> given; std::vector<double> kept; };
    // Each 1e308 is finite, but their sum exceeds the largest double and becomes infinity, which
    // would spoil a later division by the sum.
    const Case cases[] = {
        {"fitting list kept, not normalised", {0.2, 0.2}, {0.2, 0.2}},
        {"too few", {1.0}, {0.5, 0.5}},
        {"too many", {0.2, 0.3, 0.5}, {0.5, 0.5}},
        {"NaN", {nan, 0.5}, {0.5, 0.5}},
        {"negative", {1.5, -0.5}, {0.5, 0.5}},
        {"so huge the sum overflows", {1e308, 1e308}, {0.5, 0.5}},
        {"above the whole, kept for the layout to scale", {4, 0}, {4, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(H(10, {L(1), L(2)}, c.given).asSplit()->fractions, c.kept) << c.name;
}

}  // namespace
}  // namespace orvane
