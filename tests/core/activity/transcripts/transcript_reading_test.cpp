/*
 * Pins how much of a model's context window counts as usable for each provider. A single table
 * drives the test, from ordinary window sizes to the limits of a signed 64-bit integer.
 */
#include "core/activity/transcripts/transcript_reading.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

// Claude gets four fifths of the window rounded down, so 7 gives 5 (5.6) and 1 gives 0, while
// Codex gets the whole window. Zero and negative windows give 0 for both.
TEST(ContextWindowBudget, UsableLimit) {
    using ContextWindowBudget::Provider;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case { std::int64_t window; Provider provider; std::int64_t usable; };
    const Case cases[] = {
        {200'000, Provider::claude, 160'000},
        {1'000'000, Provider::claude, 800'000},
        {7, Provider::claude, 5},
        {4, Provider::claude, 3},
        {1, Provider::claude, 0},
        {272'000, Provider::codex, 272'000},
        {0, Provider::claude, 0},
        {0, Provider::codex, 0},
        {-5, Provider::claude, 0},
        {std::numeric_limits<std::int64_t>::min(), Provider::codex, 0},
        // Four times these windows no longer fits 64 bits.
        {std::int64_t{1} << 61, Provider::claude, 1'844'674'407'370'955'161},
        {max, Provider::claude, 7'378'697'629'483'820'645},
        {max, Provider::codex, max},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextWindowBudget::usableLimit(c.window, c.provider), c.usable) << c.window;
}

}  // namespace
}  // namespace orvane
