// The value records of token cost: prices of a model, token counts, and a
// cost split by token class, with the JSON forms the application's pricing
// cache and cost index store.
#pragma once

#include <cstdint>
#include <optional>

#include "core/foundation/json_fwd.hpp"

namespace orvane {

// US dollars per million tokens.
struct ModelPricing {
    double inputPerMillion = 0;
    double outputPerMillion = 0;
    // Absent: the input price applies. Zero is a real price of zero.
    std::optional<double> cacheReadPerMillion;
    std::optional<double> cacheWritePerMillion;

    // Both prices required; a cache price that is missing, null or not a
    // number reads as absent.
    [[nodiscard]] static std::optional<ModelPricing> fromJson(const json::Element& e);

    bool operator==(const ModelPricing&) const = default;
};

struct TokenUsage {
    std::int64_t input = 0;
    std::int64_t output = 0;
    std::int64_t cacheRead = 0;
    std::int64_t cacheWrite = 0;

    // All four required, as whole numbers.
    [[nodiscard]] static std::optional<TokenUsage> fromJson(const json::Element& e);

    // Field by field; the sums saturate.
    [[nodiscard]] TokenUsage plus(const TokenUsage& other) const;
    // The four classes together; the sum saturates.
    [[nodiscard]] std::int64_t total() const;

    bool operator==(const TokenUsage&) const = default;
};

// US dollars by token class.
struct CostBreakdown {
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double cacheWrite = 0;

    static const CostBreakdown zero;

    [[nodiscard]] double total() const { return input + output + cacheRead + cacheWrite; }

    // All four required.
    [[nodiscard]] static std::optional<CostBreakdown> fromJson(const json::Element& e);

    bool operator==(const CostBreakdown&) const = default;
};

inline constexpr CostBreakdown CostBreakdown::zero{};

[[nodiscard]] inline CostBreakdown operator+(const CostBreakdown& a, const CostBreakdown& b) {
    return {a.input + b.input, a.output + b.output, a.cacheRead + b.cacheRead, a.cacheWrite + b.cacheWrite};
}

[[nodiscard]] nlohmann::json toJson(const ModelPricing& p);
[[nodiscard]] nlohmann::json toJson(const TokenUsage& u);
[[nodiscard]] nlohmann::json toJson(const CostBreakdown& c);

}  // namespace orvane
