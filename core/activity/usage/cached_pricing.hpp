// The price table's cache file ("models-pricing.json"): one compact object
// with "table" (model id → prices) and "fetchedAt" (seconds since
// 2001-01-01 UTC), and when a cached table is due to be fetched again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/usage/agent_cost.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct CachedPricing {
    PricingTable table;
    Date fetchedAt;

    bool operator==(const CachedPricing&) const = default;
};

namespace CachedPricingCodec {

// Nothing unless "table" is an object of price objects that each carry both
// required prices and "fetchedAt" is a number: one bad price voids the file.
[[nodiscard]] std::optional<CachedPricing> decode(std::string_view text);
[[nodiscard]] std::string encode(const CachedPricing& cached);

}  // namespace CachedPricingCodec

namespace CostPricing {

inline constexpr double freshFor = 86400;

// Fetched less than a day ago. A time ahead of the clock (set back since)
// is stale: otherwise a clock wound back by weeks would keep the table for
// as long.
[[nodiscard]] bool isFresh(std::optional<Date> fetchedAt, Date now);

}  // namespace CostPricing
}  // namespace orvane
