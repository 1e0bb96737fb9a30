#include "core/model/theme.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Theme, TerminalBackground) {
    const Color untinted{0.035, 0.037, 0.045, 0.28};
    EXPECT_EQ(terminalBackground(std::nullopt), untinted);
    EXPECT_EQ(terminalBackground(-1), untinted);
    EXPECT_EQ(terminalBackground(6), untinted);

    const Color blue = terminalBackground(0);
    EXPECT_NEAR(blue.red, 0.035 * 0.55 + 0.1 * 0.45, 1e-12);
    EXPECT_NEAR(blue.green, 0.037 * 0.55 + 0.16 * 0.45, 1e-12);
    EXPECT_NEAR(blue.blue, 0.045 * 0.55 + 0.3 * 0.45, 1e-12);
    EXPECT_EQ(blue.opacity, 0.38);
    EXPECT_NEAR(terminalBackground(5).green, 0.037 * 0.55 + 0.18 * 0.45, 1e-12);
}

}  // namespace
}  // namespace orvane
