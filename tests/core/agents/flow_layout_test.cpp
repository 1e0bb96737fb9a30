/*
 * Checks a layout that places children left to right and starts a new row when the next one would
 * pass the width.
 */
#include "core/agents/flow_layout.hpp"

#include <gtest/gtest.h>

namespace orvane::FlowLayout {
namespace {

TEST(FlowLayout, Arrange) {
    struct Case {
        const char* name;
        std::vector<Size> children;
        std::optional<double> width;
        Arrangement expected;
    };
    // The gap is 6 both ways. In the first row the third child would span 92 to 132, past 100, so
    // it moves to y = 20 + 6 = 26 and the height is 46. The reported width stays 100 even under a
    // child of 150, and is 600 when none is proposed.
    const Case cases[] = {
        {"two share a row, the third wraps", {{40, 20}, {40, 20}, {40, 20}}, 100,
         {{100, 46}, {{0, 0}, {46, 0}, {0, 26}}}},
        {"x + w equal to the width stays", {{40, 20}, {54, 10}}, 100, {{100, 20}, {{0, 0}, {46, 0}}}},
        {"one point past the width wraps", {{40, 20}, {55, 10}}, 100, {{100, 36}, {{0, 0}, {0, 26}}}},
        {"a wide first child overflows alone", {{150, 20}, {10, 10}}, 100, {{100, 36}, {{0, 0}, {0, 26}}}},
        {"rows are top-aligned under their tallest child", {{30, 10}, {30, 30}, {80, 5}}, 100,
         {{100, 41}, {{0, 0}, {36, 0}, {0, 36}}}},
        {"no width proposed", {{40, 20}}, std::nullopt, {{600, 20}, {{0, 0}}}},
        {"no children", {}, 100, {{100, 0}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(arrange(c.children, c.width, 6), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane::FlowLayout
