/*
 * Covers the stored form of a price table with its fetch time, and the rule for how long such a
 * table may be used. Decoding is all or nothing, and freshness depends only on the fetch time and
 * the current time.
 */
#include "core/activity/usage/cached_pricing.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Times are stored as seconds since 2001, not 1970. m1 has no cache-write price, and that must not
// be written as null.
TEST(CachedPricingCodec, RoundTripsAndWritesWholeSecondsWithoutFraction) {
    const CachedPricing cached{{{"m1", {2, 10, 0.2, std::nullopt}}, {"m2", {1, 2, std::nullopt, 1.25}}},
                               dateFromSecondsSince2001(60)};
    const std::string text = CachedPricingCodec::encode(cached);
    EXPECT_NE(text.find(R"("fetchedAt":60)"), std::string::npos) << text;
    EXPECT_EQ(text.find("cacheWritePerMillion\":null"), std::string::npos) << text;
    EXPECT_EQ(CachedPricingCodec::decode(text), cached);

    const CachedPricing fractional{{}, dateFromSecondsSince2001(60.5)};
    EXPECT_EQ(CachedPricingCodec::decode(CachedPricingCodec::encode(fractional)), fractional);
}

// Stricter than the catalogue parser, which skips a bad model: here m2 without an output price
// voids m1 as well.
TEST(CachedPricingCodec, AnyMissingPartVoidsTheFile) {
    const char* const bad[] = {
        R"({"table":{"m1":{"inputPerMillion":2,"outputPerMillion":10},"m2":{"inputPerMillion":1}},"fetchedAt":5})",
        R"({"table":{"m1":{"inputPerMillion":2,"outputPerMillion":"10"}},"fetchedAt":5})",
        R"({"table":{"m1":[2,10]},"fetchedAt":5})",
        R"({"table":{},"fetchedAt":"5"})",
        R"({"table":[],"fetchedAt":5})",
        R"({"fetchedAt":5})",
        R"({"table":{}})",
        R"([])",
        "{",
        "",
    };
    for (const char* text : bad) EXPECT_FALSE(CachedPricingCodec::decode(text)) << text;
    // An empty table is a table.
    EXPECT_TRUE(CachedPricingCodec::decode(R"({"table":{},"fetchedAt":-3.5,"other":1})"));
}

// The accepted age runs from 0 up to but excluding 86400 seconds; ago(-1) lies one second ahead of
// now and is refused.
TEST(CostPricing, FreshForLessThanADayAndNeverFromTheFuture) {
    const Date now = dateFromSeconds(1'800'000'000);
    auto ago = [&](double s) { return std::optional(dateFromSeconds(1'800'000'000 - s)); };
    EXPECT_FALSE(CostPricing::isFresh(std::nullopt, now));
    EXPECT_TRUE(CostPricing::isFresh(ago(0), now));
    EXPECT_TRUE(CostPricing::isFresh(ago(23 * 3600), now));
    EXPECT_FALSE(CostPricing::isFresh(ago(86400), now));
    EXPECT_FALSE(CostPricing::isFresh(ago(-1), now));
}

}  // namespace
}  // namespace orvane
