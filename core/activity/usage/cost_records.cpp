/*
 * Converts pricing, token usage and cost records to and from JSON objects, and adds token counts
 * without overflow. Reading is all or nothing for the required keys: one that cannot be read gives
 * no record, while the two cache prices may be missing. Both directions spell the keys out
 * separately, so a renamed key has to change in both.
 */
#include "core/activity/usage/cost_records.hpp"

#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"

namespace orvane {
namespace {

// Token usage and cost share their four required keys.
template <class Record, class Read>
std::optional<Record> byTokenClass(const json::Element& e, Read read) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    // The caller's `read` sets the number type: json::integer for token counts, json::number for
    // costs.
    auto input = read(*o, "input");
    auto output = read(*o, "output");
    auto cacheRead = read(*o, "cacheRead");
    auto cacheWrite = read(*o, "cacheWrite");
    if (!input || !output || !cacheRead || !cacheWrite) return std::nullopt;
    // Filled by position, so both record types must keep their members in this order.
    return Record{*input, *output, *cacheRead, *cacheWrite};
}

}  // namespace

TokenUsage TokenUsage::plus(const TokenUsage& other) const {
    // Each class saturates on its own, so one at its limit leaves the other three exact.
    return {saturatingAdd(input, other.input), saturatingAdd(output, other.output),
            saturatingAdd(cacheRead, other.cacheRead), saturatingAdd(cacheWrite, other.cacheWrite)};
}

std::int64_t TokenUsage::total() const {
    return saturatingAdd(saturatingAdd(saturatingAdd(input, output), cacheRead), cacheWrite);
}

std::optional<ModelPricing> ModelPricing::fromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto input = json::number(*o, "inputPerMillion");
    auto output = json::number(*o, "outputPerMillion");
    if (!input || !output) return std::nullopt;
    // The cache prices stay optional, which keeps a missing price distinct from a price of 0.
    return ModelPricing{*input, *output, json::number(*o, "cacheReadPerMillion"),
                        json::number(*o, "cacheWritePerMillion")};
}

std::optional<TokenUsage> TokenUsage::fromJson(const json::Element& e) {
    return byTokenClass<TokenUsage>(e, json::integer);
}

std::optional<CostBreakdown> CostBreakdown::fromJson(const json::Element& e) {
    return byTokenClass<CostBreakdown>(e, json::number);
}

nlohmann::json toJson(const ModelPricing& p) {
    nlohmann::json j = {{"inputPerMillion", p.inputPerMillion}, {"outputPerMillion", p.outputPerMillion}};
    // An unset price leaves its key out instead of writing 0, so it is still unset when read back.
    if (p.cacheReadPerMillion) j["cacheReadPerMillion"] = *p.cacheReadPerMillion;
    if (p.cacheWritePerMillion) j["cacheWritePerMillion"] = *p.cacheWritePerMillion;
    return j;
}

nlohmann::json toJson(const TokenUsage& u) {
    return {{"input", u.input}, {"output", u.output}, {"cacheRead", u.cacheRead}, {"cacheWrite", u.cacheWrite}};
}

nlohmann::json toJson(const CostBreakdown& c) {
    return {{"input", c.input}, {"output", c.output}, {"cacheRead", c.cacheRead}, {"cacheWrite", c.cacheWrite}};
}

}  // namespace orvane
