/*
 * Writes a price table and its fetch time as JSON text, reads them back, and judges whether that
 * time is recent enough to keep using the table. The text counts seconds from 2001 while isFresh
 * compares seconds from 1970, so times must go through the Date conversions and not be mixed as
 * raw numbers.
 */
#include "core/activity/usage/cached_pricing.hpp"

#include <cmath>
#include <limits>

#include "core/foundation/json.hpp"

namespace orvane {
namespace CachedPricingCodec {

std::optional<CachedPricing> decode(std::string_view text) {
    json::Parser parser;
    const auto element = parser.parse(text);
    const auto root = element ? json::asObject(*element) : std::nullopt;
    if (!root) return std::nullopt;
    const auto table = json::object(*root, "table");
    const auto fetchedAt = json::number(*root, "fetchedAt");
    if (!table || !fetchedAt || !std::isfinite(*fetchedAt)) return std::nullopt;

    CachedPricing cached{{}, dateFromSecondsSince2001(*fetchedAt)};
    for (const auto field : *table) {
        auto price = ModelPricing::fromJson(field.value);
        if (!price) return std::nullopt;
        // Should a model id come twice, the later prices win.
        cached.table.insert_or_assign(std::string(field.key), *price);
    }
    return cached;
}

std::string encode(const CachedPricing& cached) {
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [model, price] : cached.table) table[model] = toJson(price);
    nlohmann::json root = nlohmann::json::object();
    root["table"] = std::move(table);
    // A whole second is written without a fraction ("fetchedAt":60).
    const double at = secondsSince2001(cached.fetchedAt);
    // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly, so the cast neither
    // rounds nor overflows.
    if (std::isfinite(at) && at == std::floor(at) && std::fabs(at) < 9.0e15) {
        root["fetchedAt"] = static_cast<std::int64_t>(at);
    } else {
        // JSON has no form for NaN or infinity, so 0, the start of 2001, is written instead.
        root["fetchedAt"] = std::isfinite(at) ? at : 0.0;
    }
    return json::dump(root);
}

}  // namespace CachedPricingCodec

namespace CostPricing {

bool isFresh(std::optional<Date> fetchedAt, Date now) {
    if (!fetchedAt) return false;
    const double age = secondsSince1970(now) - secondsSince1970(*fetchedAt);
    // An age of exactly 86,400 seconds is already stale.
    return age >= 0 && age < freshFor;
}

}  // namespace CostPricing
}  // namespace orvane
