// Token counts turned into money: the public model catalogue read into a
// price table, the lookup of a model as the agents log it, the cost of a
// usage count, currency text for a locale and the monthly projection. The
// application fetches the catalogue, scans the logs and caches lookups.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/activity/usage/cost_records.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

// Model identifier (as the catalogue writes it) → prices.
using PricingTable = std::map<std::string, ModelPricing, std::less<>>;

namespace AgentCost {

inline constexpr double minimumProjectionWindow = 3600;

// The first provider in a fixed order of preference keeps a model that
// several list. Empty when the bytes are not a catalogue.
[[nodiscard]] PricingTable parsePricing(std::string_view bytes);

// The name as it is, then normalised: exact, then case-blind, then the longest listed prefix followed by "-",
// for the full name and for the part after its last "/".
[[nodiscard]] std::optional<ModelPricing> pricing(std::string_view model, const PricingTable& table);

// The same lookup for a caller that looks up many models in one table: the
// table's lowercasedKeyIndex is built into `keys` by the first lookup that
// needs it and reused by the next ones.
using LowercasedKeys = std::optional<std::unordered_map<std::string, std::string_view>>;
[[nodiscard]] std::optional<ModelPricing> pricing(std::string_view model, const PricingTable& table,
                                                  LowercasedKeys& keys);

// Counts below 1 and prices not above 0 cost nothing; missing cache prices
// fall back to the input price.
[[nodiscard]] CostBreakdown breakdown(const TokenUsage& usage, const ModelPricing& pricing);
[[nodiscard]] double cost(const TokenUsage& usage, const ModelPricing& pricing);

// US dollars with two fraction digits for an ICU locale identifier
// ("en_US", "de-DE"); amounts between 0 and 0.01 read "<" and the text of 0.01.
[[nodiscard]] std::string format(double amount, std::string_view locale);

// The spend extrapolated to thirty days; nothing during the first hour or
// for a negative or non-finite amount.
[[nodiscard]] std::optional<double> projectedMonthly(double spentSoFar, Date since, Date now);

// Lower-cased, without a "[…]" context tag, trimmed.
[[nodiscard]] std::string normalizedModelName(std::string_view model);
// Lower-cased identifier → identifier (a view of the table's key); among
// identifiers equal but for case the one sorting first wins.
[[nodiscard]] std::unordered_map<std::string, std::string_view> lowercasedKeyIndex(const PricingTable& table);

}  // namespace AgentCost
}  // namespace orvane
