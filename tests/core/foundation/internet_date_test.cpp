/*
 * Checks the parsing of date and time text with a zone into seconds since 1970, in the two modes
 * that refuse or require a fraction of a second. Expected values are built with daysFromCivil.
 */
#include "core/foundation/internet_date.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// 2025-06-01T14:00:00Z
const double kJune1 = static_cast<double>(daysFromCivil(2025, 6, 1)) * 86400 + 14 * 3600;

TEST(InternetDate, WholeSeconds) {
    struct Case { const char* text; std::optional<double> seconds; };
    // The first three rows are one instant: 16:30 at +02:30 and 09:00 at -05:00 are both 14:00
    // UTC. T and Z must be capitals, an offset needs its colon, and out-of-range fields are
    // refused, not carried over.
    const Case cases[] = {
        {"2025-06-01T14:00:00Z", kJune1},
        {"2025-06-01T16:30:00+02:30", kJune1},
        {"2025-06-01T09:00:00-05:00", kJune1},
        {"2024-02-29T00:00:00Z", static_cast<double>(daysFromCivil(2024, 2, 29)) * 86400},
        {"2025-06-01T14:00:00z", std::nullopt},
        {"2025-06-01T14:00:00", std::nullopt},
        {"2025-06-01t14:00:00Z", std::nullopt},
        {"2025-06-01T14:00:00.5Z", std::nullopt},
        {"2025-06-01T14:00:00+0200", std::nullopt},
        {"2025-06-01T14:00:00Z ", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-06-01T24:00:00Z", std::nullopt},
        {"2025-06-01T14:00:60Z", std::nullopt},
        {"25-06-01T14:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = parseInternetDate(c.text, FractionalSeconds::refused);
        ASSERT_EQ(d.has_value(), c.seconds.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(secondsSince1970(*d), *c.seconds) << c.text;
        }
    }
}

TEST(InternetDate, FractionRequired) {
    auto d = parseInternetDate("2025-06-01T14:00:00.250Z", FractionalSeconds::required);
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(secondsSince1970(*d), kJune1 + 0.25);
    auto micro = parseInternetDate("2025-06-01T15:00:00.123456+01:00", FractionalSeconds::required);
    ASSERT_TRUE(micro);
    // A double of this size moves in steps of about 2.4e-7, so six decimals are compared with a
    // tolerance; 0.25 above is exact in binary.
    EXPECT_NEAR(secondsSince1970(*micro), kJune1 + 0.123456, 1e-6);
    EXPECT_FALSE(parseInternetDate("2025-06-01T14:00:00Z", FractionalSeconds::required));
    EXPECT_FALSE(parseInternetDate("2025-06-01T14:00:00.Z", FractionalSeconds::required));
}

}  // namespace
}  // namespace orvane
