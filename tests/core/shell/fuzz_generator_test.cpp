/*
 * Pins the random numbers of the fuzz run, so that a seed replays the same steps. next advances
 * the state and returns it, and the index and element draws move that same state, which is why the
 * tests compare it afterwards.
 */
#include "core/shell/fuzz_generator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

TEST(FuzzGenerator, StepsTheMmixCongruence) {
    FuzzGenerator g(20260801);
    EXPECT_EQ(g.next(), 16190133634589343036ULL);
    EXPECT_EQ(g.next(), 10801761516572379355ULL);
    EXPECT_EQ(g.next(), 16279774386006570190ULL);
    // A zero seed starts from a fixed state instead.
    FuzzGenerator zero(0);
    EXPECT_EQ(zero.state(), 5573589319906701683ULL);
    EXPECT_EQ(zero.next() % 13, 12U);
}

// The first draw is about 0.878 × 2^64, so the high half is 2 for n = 3 and 6 for n = 7. An n of 1
// has only one answer but still uses up a draw.
TEST(FuzzGenerator, RandomIndexTakesTheHighHalfOfTheProduct) {
    const struct {
        std::uint64_t seed;
        std::size_t n;
        std::size_t want;
        std::uint64_t stateAfter;
    } cases[] = {
        {20260801, 3, 2, 16190133634589343036ULL},
        {20260801, 7, 6, 16190133634589343036ULL},
        {20260801, 1, 0, 16190133634589343036ULL},
        // The low halves of the first two products fall below (2^64 − n) mod n
        // and are drawn again.
        {1, (std::size_t{1} << 63) + 1, 5980059904114414855ULL, 11960119808228829710ULL},
    };
    for (const auto& c : cases) {
        FuzzGenerator g(c.seed);
        EXPECT_EQ(g.randomIndex(c.n), c.want) << c.n;
        EXPECT_EQ(g.state(), c.stateAfter) << c.n;
    }
}

// An empty list must leave the state alone, or the later draws of a seed would shift. The full
// list gives index 2, hence 30.
TEST(FuzzGenerator, RandomElementOfAnEmptyListDrawsNothing) {
    FuzzGenerator g(20260801);
    const std::vector<int> none;
    EXPECT_EQ(g.randomElement(std::span<const int>(none)), std::nullopt);
    EXPECT_EQ(g.state(), 20260801U);
    const std::vector<int> three{10, 20, 30};
    EXPECT_EQ(g.randomElement(std::span<const int>(three)), 30);
}

}  // namespace
}  // namespace orvane
