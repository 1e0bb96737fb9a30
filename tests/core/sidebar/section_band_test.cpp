#include "core/sidebar/section_band.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace orvane {
namespace {

TEST(SectionBand, FindsTheSectionsABandMeets) {
    // Sections at 20–59, 70–79, 90–129 (heights 40, 10, 40; 10 apart, the
    // first at 20), and one of no height at 140.
    const std::vector<int> heights{40, 10, 40, 0};
    const struct {
        int top;
        int bottom;
        SectionRange range;
    } cases[] = {
        {0, 20, {}},      // above the first: none
        {0, 21, {0, 1}},      // its first row
        {59, 60, {0, 1}},     // its last row
        {60, 70, {}},     // the gap between two
        {60, 71, {1, 2}},
        {25, 95, {0, 3}},     // across three
        {0, 1000, {0, 4}},    // all, the empty one at its place
        {130, 140, {}},   // the gap above the empty one
        {140, 141, {3, 4}},
        {200, 300, {}},   // below the last
        {50, 50, {}},         // an empty band
        {80, 30, {}},         // upside down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sectionsInBand(heights, 20, 10, c.top, c.bottom), c.range) << c.top << "–" << c.bottom;
    }
}

TEST(SectionBand, ListsWithoutSectionsOrOfManyTallOnes) {
    EXPECT_EQ(sectionsInBand({}, 0, 10, 0, 100), SectionRange{});
    // Negative heights count as none.
    EXPECT_EQ(sectionsInBand(std::vector<int>{-5, 10}, 0, 0, 0, 5), (SectionRange{0, 2}));
    // Places past what an int holds do not wrap round into the band.
    const std::vector<int> tall(5000, 1 << 30);
    EXPECT_EQ(sectionsInBand(tall, 0, 0, INT_MAX - 1, INT_MAX), (SectionRange{1, 2}));
    EXPECT_EQ(sectionsInBand(tall, 0, 0, 0, 1), (SectionRange{0, 1}));
}

}  // namespace
}  // namespace orvane
