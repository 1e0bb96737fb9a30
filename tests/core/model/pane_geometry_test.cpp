/*
 * Checks how a split shares its length among children, how large a leaf of a nested tree becomes,
 * and which drop zone lies under a point. leafSize is expected to follow the same sharing rules as
 * childLengths at each split, after the dividers are taken off. The cases lean on edges: too
 * little room, broken fractions and sizes that are zero, negative or NaN.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/model/pane_drop_zone.hpp"
#include "core/model/pane_node.hpp"
#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using namespace testing_trees;

TEST(PaneGeometry, ChildLengths) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const double third = 1.0 / 3;
    // Shares are cut to whole numbers and the last child takes the remainder: 601 in halves gives
    // 300 and 301. A child below the minimum is then raised at the cost of the longest, so 900 and
    // 100 become 600 and 400. If the total cannot give everyone the minimum, the floor drops to an
    // equal share, 33 of 100 for three. Three shares of 0.7 stay unscaled and add up to 1400, but
    // {3, 1} is scaled to 750 and 250.
    struct Case { const char* name; std::vector<double> fractions; double total, minimum; std::vector<double> lengths; };
    const Case cases[] = {
        {"even", {0.5, 0.5}, 1000, 400, {500, 500}},
        {"short child raised, longest gives", {0.9, 0.1}, 1000, 400, {600, 400}},
        {"last takes the remainder", {0.5, 0.5}, 601, 400, {300, 301}},
        {"floor is total / n when below the minimum", {third, third, third}, 100, 140, {33, 33, 34}},
        {"oversized fractions are not rescaled", {0.7, 0.7, 0.7}, 1000, 140, {560, 700, 140}},
        {"zero total", {0.5, 0.25, 0.25}, 0, 140, {0, 0, 0}},
        {"single child gets the total", {0.2}, 750, 400, {750}},
        {"no children", {}, 1000, 400, {}},
        {"deficit spread over several donors", {0.45, 0.45, 0.05, 0.05}, 1000, 140, {360, 360, 140, 140}},
        // Fractions that never went through a tree still give sound lengths.
        {"NaN gives equal shares", {nan, 0.5}, 1000, 400, {500, 500}},
        {"infinity gives equal shares", {inf, 0.5}, 1000, 400, {500, 500}},
        {"negative gives equal shares", {1.5, -0.5}, 1000, 400, {500, 500}},
        {"huge finite shares are normalised", {1e308, 1e308}, 1000, 400, {500, 500}},
        {"one huge share takes the rest", {1e308, 1}, 1000, 400, {600, 400}},
        {"a share above the whole is scaled", {3, 1}, 1000, 100, {750, 250}},
    };
    // Lengths are compared exactly, which works because the expected values are whole numbers.
    for (const auto& c : cases) EXPECT_EQ(PaneNode::childLengths(c.fractions, c.total, c.minimum), c.lengths) << c.name;
}

TEST(PaneGeometry, LeafSize) {
    using Size = PaneNode::Size;
    // Each divider takes 5: a width of 1205 leaves 1200, or 600 for each of two columns. Columns
    // have a minimum of 400 and rows one of 140, kept only while there is room. With three columns
    // in a width of 4 the dividers need 10, and the length stops at 0. Only the id of a leaf gives
    // a size.
    struct Case { const char* name; PaneNode tree; std::uint32_t leaf; double width, height; std::optional<Size> size; };
    const Case cases[] = {
        {"root leaf is the whole area", L(1), 1, 800, 600, Size{800, 600}},
        {"two columns, one divider", H(10, {L(1), L(2)}, {0.5, 0.5}), 2, 1205, 800, Size{600, 800}},
        {"below the minimum when there is no room", H(10, {L(1), L(2)}, {0.5, 0.5}), 1, 605, 800, Size{300, 800}},
        {"minimum width kept while there is room", H(10, {L(1), L(2)}, {0.9, 0.1}), 2, 1005, 500, Size{400, 500}},
        {"nested rows", H(10, {L(1), V(11, {L(2), L(3)}, {0.5, 0.5})}, {0.5, 0.5}), 3, 1205, 805, Size{600, 400}},
        {"minimum height", V(10, {L(1), L(2)}, {0.95, 0.05}), 2, 300, 1005, Size{300, 140}},
        {"dividers never make a negative length", H(10, {L(1), L(2), L(3)}, {0.2, 0.3, 0.5}), 3, 4, 100, Size{0, 100}},
        {"unknown leaf", H(10, {L(1), L(2)}, {0.5, 0.5}), 9, 1000, 800, std::nullopt},
        {"split id is no leaf", H(10, {L(1), L(2)}, {0.5, 0.5}), 10, 1000, 800, std::nullopt},
        {"childless split", H(10, {}, {}), 10, 1000, 800, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tree.leafSize(id(c.leaf), c.width, c.height), c.size) << c.name;
}

TEST(PaneGeometry, DropZoneHitTest) {
    using Z = PaneDropZone;
    // At (150, 10) the point is inside 160 from the left but much nearer the top when each
    // distance is divided by its band's depth, so top wins. An equal distance goes to leading
    // before top. Sides are not offered at a width of 700, nor the top at a height of 250, and the
    // point then falls to another zone or the centre. A size that is not positive gives the
    // centre.
    struct Case { const char* name; double x, y, width, height; Z zone; };
    const Case cases[] = {
        {"left band", 10, 300, 1000, 600, Z::leading},
        {"middle", 500, 300, 1000, 600, Z::center},
        {"corner tie goes to the earlier zone", 0, 0, 1000, 600, Z::leading},
        {"right band", 900, 300, 1000, 600, Z::trailing},
        {"top band", 500, 30, 1000, 600, Z::top},
        {"bottom band", 500, 590, 1000, 600, Z::bottom},
        {"corner: nearer edge in band depths", 150, 10, 1000, 600, Z::top},
        {"band edge is outside", 160, 300, 1000, 600, Z::center},
        {"band depth is at most 160", 170, 300, 2000, 600, Z::center},
        {"top band depth is at most 120", 500, 125, 1000, 1000, Z::center},
        {"narrow pane offers no sides", 5, 10, 700, 600, Z::top},
        {"low pane offers no top", 500, 2, 1000, 250, Z::center},
        {"low pane still offers sides", 5, 2, 1000, 250, Z::leading},
        {"zero width", 0, 0, 0, 600, Z::center},
        {"negative height", 0, 0, 1000, -1, Z::center},
        {"NaN size", 0, 0, std::numeric_limits<double>::quiet_NaN(), 600, Z::center},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTestDropZone(c.x, c.y, c.width, c.height), c.zone) << c.name;
}

}  // namespace
}  // namespace orvane
