/*
 * Checks how a stored sidebar width is read and when a new one is written back. Reading yields a
 * width from 245 to 520, with 245 for an absent, zero, negative or NaN value.
 */
#include "core/sidebar/sidebar_width.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SidebarWidth, ReadsAStoredValue) {
    const struct {
        std::optional<double> stored;
        double width;
    } cases[] = {
        {std::nullopt, 245}, {0, 245}, {-30, 245}, {100, 245}, {kNaN, 245}, {245, 245},
        {300.5, 300.5},      {520, 520}, {800, 520},
        {std::numeric_limits<double>::infinity(), 520},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SidebarWidth::read(c.stored), c.width) << (c.stored ? *c.stored : -1);
    }
}

// The given width is clamped and then compared with the stored value as read, not as stored. With
// 800 stored, 521 clamps to 520 and 800 also reads as 520, so nothing is written. A NaN width is
// never stored, but a stored NaN reads as 245 and can be replaced by 300.
TEST(SidebarWidth, WritesOnlyAChangeOfAPointOrMore) {
    const struct {
        std::optional<double> stored;
        double given;
        std::optional<double> written;
    } cases[] = {
        {std::nullopt, 245.9, std::nullopt},  // reads as 245: too close
        {std::nullopt, 246, 246},
        {300, 300.99, std::nullopt},
        {300, 299, 299},
        {520, 900, std::nullopt},  // clamped to what is there
        {800, 521, std::nullopt},  // 800 reads as 520
        {400, 900, 520},
        {400, 100, 245},
        {400, kNaN, std::nullopt},
        {kNaN, 300, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SidebarWidth::toStore(c.stored, c.given), c.written)
            << (c.stored ? *c.stored : -1) << " given " << c.given;
    }
}

}  // namespace
}  // namespace orvane
