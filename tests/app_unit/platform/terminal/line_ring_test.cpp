#include "app/platform/terminal/line_ring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvane::terminal {
namespace {

// A turned range must match std::rotate, also where it crosses the ring's
// zero and where the turn splits into several cycles.
TEST(SlotRing, TurnedRangeMatchesRotateAcrossTheZero) {
    struct Case {
        std::size_t zero, first, count, shift;
    };
    const Case cases[] = {
        {0, 0, 10, 1}, {0, 2, 6, 5}, {3, 0, 10, 4}, {7, 1, 8, 6}, {9, 0, 10, 5}, {4, 3, 6, 2},
    };
    for (const Case& c : cases) {
        SlotRing<int> ring(10);
        for (std::size_t i = 0; i < 10; ++i) ring[i] = static_cast<int>(i);
        ring.rotate(c.zero);
        std::vector<int> expected;
        for (std::size_t i = 0; i < 10; ++i) expected.push_back(ring[i]);
        std::vector<const int*> places;
        for (std::size_t i = 0; i < 10; ++i) places.push_back(&ring[i]);
        std::rotate(expected.begin() + static_cast<std::ptrdiff_t>(c.first),
                    expected.begin() + static_cast<std::ptrdiff_t>(c.first + c.shift),
                    expected.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
        std::rotate(places.begin() + static_cast<std::ptrdiff_t>(c.first),
                    places.begin() + static_cast<std::ptrdiff_t>(c.first + c.shift),
                    places.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));

        ring.rotateRange(c.first, c.count, c.shift);

        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(ring[i], expected[i]) << "zero " << c.zero << " first " << c.first << " row " << i;
            // The elements stay where they are; only their order changes.
            EXPECT_EQ(&ring[i], places[i]) << "zero " << c.zero << " first " << c.first << " row " << i;
        }
    }
}

}  // namespace
}  // namespace orvane::terminal
