#include "core/activity/usage/cost_records.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/foundation/json.hpp"

namespace orvane {
namespace {

template <class T>
std::optional<T> read(std::string_view text) {
    json::Parser parser;
    auto e = parser.parse(text);
    return e ? T::fromJson(*e) : std::nullopt;
}

template <class T>
std::optional<T> roundTrip(const T& value, std::string* text = nullptr) {
    const std::string dumped = json::dump(toJson(value));
    if (text) *text = dumped;
    return read<T>(dumped);
}

TEST(CostRecords, RoundTrip) {
    std::string text;
    const ModelPricing bare{3, 15, std::nullopt, std::nullopt};
    EXPECT_EQ(roundTrip(bare, &text), bare);
    EXPECT_EQ(text, R"({"inputPerMillion":3.0,"outputPerMillion":15.0})");  // absent cache prices unwritten
    const ModelPricing cached{0.1 + 0.2, 1e-9, 0.0, 3.75};
    EXPECT_EQ(roundTrip(cached), cached);

    const TokenUsage usage{std::numeric_limits<std::int64_t>::max(), -3, 0, 123456789012};
    EXPECT_EQ(roundTrip(usage, &text), usage);
    EXPECT_EQ(text, R"({"cacheRead":0,"cacheWrite":123456789012,"input":9223372036854775807,"output":-3})");

    const CostBreakdown cost{1.0 / 3, 0, 6, 0.00000375};
    EXPECT_EQ(roundTrip(cost), cost);
}

TEST(CostRecords, ReadingIsStrict) {
    EXPECT_EQ(read<ModelPricing>(R"({"inputPerMillion":3,"outputPerMillion":15,"cacheReadPerMillion":null})"),
              (ModelPricing{3, 15, std::nullopt, std::nullopt}));
    EXPECT_FALSE(read<ModelPricing>(R"({"inputPerMillion":3})"));
    EXPECT_FALSE(read<ModelPricing>(R"({"inputPerMillion":"3","outputPerMillion":15})"));
    EXPECT_EQ(read<TokenUsage>(R"({"input":1,"output":2.0,"cacheRead":3,"cacheWrite":4})"),
              (TokenUsage{1, 2, 3, 4}));
    EXPECT_FALSE(read<TokenUsage>(R"({"input":1,"output":2.5,"cacheRead":3,"cacheWrite":4})"));
    EXPECT_FALSE(read<TokenUsage>(R"({"input":1,"output":2,"cacheRead":3})"));
    EXPECT_FALSE(read<CostBreakdown>(R"({"input":1,"output":2,"cacheRead":3,"cacheWrite":"4"})"));
    EXPECT_FALSE(read<CostBreakdown>("[1,2,3,4]"));
}

}  // namespace
}  // namespace orvane
