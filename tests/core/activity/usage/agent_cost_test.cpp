/*
 * Checks the path from a JSON price catalogue to a displayed cost. The catalogue is parsed into a
 * table keyed by model name, a reported model name is matched against that table, and the prices
 * found are applied to token counts. The last tests cover the results: currency text per locale
 * and a projection to thirty days. Much of the input is deliberately irregular, because bad
 * prices, counts and names must lead to a missing entry or a zero and not to a wrong amount.
 */
#include "core/activity/usage/agent_cost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

TEST(AgentCostParse, PreferredProviderKeepsAModel) {
    // Several providers list the same model, and one entry per name survives. openai beats azure
    // for gpt-5 although azure sorts first, and anthropic beats openrouter, so preference outranks
    // name order. shared-model has no preferred provider, so there the provider name decides.
    auto table = AgentCost::parsePricing(R"({
        "openrouter": {"models": {"claude-sonnet-4-5": {"cost": {"input": 9, "output": 9}},
                                  "shared-model": {"cost": {"input": 2, "output": 2}}}},
        "deepinfra": {"models": {"shared-model": {"cost": {"input": 1, "output": 1}}}},
        "zeta": {"models": {"shared-model": {"cost": {"input": 5, "output": 5}}}},
        "azure": {"models": {"gpt-5": {"cost": {"input": 7, "output": 7}}}},
        "openai": {"models": {"gpt-5": {"cost": {"input": 1.25, "output": 10}}}},
        "anthropic": {"models": {"claude-sonnet-4-5": {"cost": {"input": 3, "output": 15, "cache_read": 0.3,
                                                                "cache_write": 3.75}}}}
    })");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("claude-sonnet-4-5"), (ModelPricing{3, 15, 0.3, 3.75}));
    EXPECT_EQ(table.at("gpt-5").inputPerMillion, 1.25);
    EXPECT_EQ(table.at("shared-model").inputPerMillion, 1);  // deepinfra sorts before openrouter
}

// A model is listed only if its input or output price is above zero. An unusable price counts as
// 0, so a string input with output 15 still gives an entry, while input 0 with output -5 gives
// none. Cache prices differ: a negative one becomes absent, but 0 is kept as a real price.
TEST(AgentCostParse, PriceFields) {
    struct Case { const char* name; const char* cost; std::optional<ModelPricing> out; };
    const Case cases[] = {
        {"plain", R"({"input": 3, "output": 15})", ModelPricing{3, 15, std::nullopt, std::nullopt}},
        {"all zero", R"({"input": 0, "output": 0})", std::nullopt},
        {"no prices", R"({"cache_read": 1})", std::nullopt},
        {"string input", R"({"input": "3", "output": 15})", ModelPricing{0, 15, std::nullopt, std::nullopt}},
        {"only input", R"({"input": 2})", ModelPricing{2, 0, std::nullopt, std::nullopt}},
        {"negative cache", R"({"input": 3, "output": 15, "cache_read": -1, "cache_write": 0})",
         ModelPricing{3, 15, std::nullopt, 0}},
        {"negative output", R"({"input": 0, "output": -5})", std::nullopt},
        {"cost not an object", R"([3, 15])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto table = AgentCost::parsePricing(std::string(R"({"p":{"models":{"m":{"cost":)") + c.cost + "}}}}");
        auto it = table.find("m");
        // Must be an ASSERT: if an expected entry were missing, the loop would go on to
        // dereference the end iterator.
        ASSERT_EQ(it != table.end(), c.out.has_value()) << c.name;
        if (c.out) {
            EXPECT_EQ(it->second, *c.out) << c.name;
        }
    }
}

TEST(AgentCostParse, MalformedCataloguesGiveNoEntries) {
    const char* cases[] = {
        "", "[]", "{", R"({"p": []})", R"({"p": {"models": []}})", R"({"p": {"name": "x"}})",
        R"({"p": {"models": {"m": {"limit": {}}}}})", R"({"p": {"models": {"": {"cost": {"input": 1}}}}})",
    };
    for (const char* c : cases) EXPECT_TRUE(AgentCost::parsePricing(c).empty()) << c;

    // Damage stays local here: the provider that is a number and the model that is a number are
    // skipped, and the good model beside them survives.
    auto partial = AgentCost::parsePricing(R"({"a": 1, "b": {"models": {"bad": 2, "good": {"cost": {"input": 1}}}}})");
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_TRUE(partial.contains("good"));
}

// Normalising trims white space, including the no-break space, lowercases, and drops a bracketed
// suffix with the blanks before it. The date suffix stays; it is left to the prefix match in the
// lookup.
TEST(AgentCostLookup, NormalizedModelName) {
    EXPECT_EQ(AgentCost::normalizedModelName(" Claude-Sonnet-4-5-20250929 [1m] \n"), "claude-sonnet-4-5-20250929");
    EXPECT_EQ(AgentCost::normalizedModelName("claude-opus-4-1[1m]"), "claude-opus-4-1");
    EXPECT_EQ(AgentCost::normalizedModelName("\xC2\xA0gpt-5\t[x]"), "gpt-5");
    EXPECT_EQ(AgentCost::normalizedModelName("  \n"), "");
}

TEST(AgentCostLookup, FindsTheTableEntry) {
    // Keys that differ only in case, or of which one begins another, are here on purpose: they
    // show which entry wins. A prefix counts only when "-" follows it, so "gpt-5-mini-2025-08-07"
    // fits both "GPT-5" and "gpt-5-mini" and takes the longer one, while "gpt-4o" finds nothing.
    const PricingTable table = {
        {"claude-sonnet-4-5", {3, 15}}, {"GPT-5", {1, 10}},       {"gpt-5-mini", {0.25, 2}},
        {"gpt-4", {30, 60}},            {"Mixed", {5, 5}},        {"mIxed", {6, 6}},
        {"qwen/qwen3", {0.5, 1}},       {"o3", {2, 8}},           {"o3-pro", {20, 80}},
    };
    struct Case { const char* model; std::optional<double> input; };
    const Case cases[] = {
        {"claude-sonnet-4-5", 3},
        {" Claude-Sonnet-4-5-20250929 [1m] ", 3},   // prefix
        {"anthropic/claude-sonnet-4-5", 3},          // after the last "/"
        {"gpt-5", 1},                                // case-blind
        {"gpt-5-codex", 1},                          // prefix of the case-blind key
        {"gpt-5-mini-2025-08-07", 0.25},             // longest prefix
        {"gpt-4o", std::nullopt},                    // no "-" after the key
        {"MIXED", 5},                                // "Mixed" sorts before "mIxed"
        {"qwen/qwen3", 0.5},                         // exact full name with a slash
        {"openrouter/o3-pro-high", 20},
        {"o3-pro", 20},                              // a full match beats a shorter prefix
        {"openai/", std::nullopt},
        {"", std::nullopt},
        {"  \t", std::nullopt},
        {"claude", std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = AgentCost::pricing(c.model, table);
        ASSERT_EQ(p.has_value(), c.input.has_value()) << c.model;
        if (p) {
            EXPECT_EQ(p->inputPerMillion, *c.input) << c.model;
        }
    }
    EXPECT_FALSE(AgentCost::pricing("gpt-5", {}));
}

// Whatever the catalogue names a model, that name finds it, also where
// normalising would change the name.
TEST(AgentCostLookup, EveryIdentifierFindsItself) {
    // The exact name has to be tried before the normalised one. Otherwise "gpt-5[1m]" would turn
    // into "gpt-5" and cost 6 instead of 4, and "[bracketed]" would shrink to an empty name.
    const PricingTable table = AgentCost::parsePricing(R"({"p":{"models":{
        "Mixed":{"cost":{"input":1}}, "mixed":{"cost":{"input":2}}, "my model":{"cost":{"input":3}},
        "gpt-5[1m]":{"cost":{"input":4}}, " padded ":{"cost":{"input":5}}, "gpt-5":{"cost":{"input":6}},
        "[bracketed]":{"cost":{"input":7}}, "vendor/Model":{"cost":{"input":8}}}}})");
    ASSERT_EQ(table.size(), 8u);
    for (const auto& [id, prices] : table) {
        const auto found = AgentCost::pricing(id, table);
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(found->inputPerMillion, prices.inputPerMillion) << id;
    }
}

// Each candidate spelling gets its chance at a full match before a prefix is accepted for one of
// them; going candidate by candidate would return the price 1 of "vendor".
TEST(AgentCostLookup, FullMatchOfLaterCandidateBeatsPrefixOfFirst) {
    const PricingTable table = {{"vendor", {1, 1}}, {"m-large", {9, 9}}};
    // "vendor-x/m-large" continues "vendor" with "-", but its last part is listed.
    EXPECT_EQ(AgentCost::pricing("vendor-x/m-large", table)->inputPerMillion, 9);
}

TEST(AgentCostPrice, Breakdown) {
    // The cache-read price is absent, so those tokens are charged at the input price: 2,000,000
    // tokens at 3 per million cost 6. The single cache-write token has its own price, 3.75 per
    // million.
    const ModelPricing p{3, 15, std::nullopt, 3.75};
    auto b = AgentCost::breakdown({1'000'000, 0, 2'000'000, 1}, p);
    EXPECT_EQ(b, (CostBreakdown{3, 0, 6, 0.00000375}));
    EXPECT_DOUBLE_EQ(AgentCost::cost({1'000'000, 0, 2'000'000, 1}, p), 9.00000375);

    // Negative counts and prices cost nothing; a zero cache price is real.
    EXPECT_EQ(AgentCost::breakdown({-5, 10, 10, 10}, {-3, 15, 0, std::nullopt}),
              (CostBreakdown{0, 0.00015, 0, 0}));
    // Adding to zero changes nothing, and sums are taken field by field. These values are exact in
    // binary, so plain equality works for the total: 1.5 + 2 + 3 + 4 = 10.5.
    const CostBreakdown sum = CostBreakdown::zero + CostBreakdown{1, 2, 3, 4} + CostBreakdown{0.5, 0, 0, 0};
    EXPECT_EQ(sum, (CostBreakdown{1.5, 2, 3, 4}));
    EXPECT_EQ(sum.total(), 10.5);
}

// A positive amount below one cent is shown as "less than a cent" so that it does not look free,
// while a true zero and non-finite values print as zero. 0.125 and 0.375 are exact in binary, so
// they are real ties and show the rounding rule. The locale sets separators and the place of the
// sign, with a no-break space before it in German.
TEST(AgentCostFormat, CurrencyText) {
    struct Case { double amount; const char* locale; const char* text; };
    const Case cases[] = {
        {0.004, "en_US", "<$0.01"},
        {0.0, "en_US", "$0.00"},
        {1234.5, "en_US", "$1,234.50"},
        {1234567.891, "en-US", "$1,234,567.89"},
        {std::numeric_limits<double>::infinity(), "en_US", "$0.00"},
        {std::nan(""), "en_US", "$0.00"},
        {0.01, "en_US", "$0.01"},
        {0.125, "en_US", "$0.12"},  // half to even
        {0.375, "en_US", "$0.38"},
        {-2.5, "en_US", "-$2.50"},
        {1234.5, "de_DE", "1.234,50\xC2\xA0$"},
        {0.004, "de_DE", "<0,01\xC2\xA0$"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentCost::format(c.amount, c.locale), c.text) << c.amount << " " << c.locale;
}

// A projection needs at least 3600 seconds of history, so 3599 gives none. The cost per second is
// scaled to 2,592,000 seconds: 10 spent in one day becomes 300. A cost of zero still projects to
// 0, whereas a negative or non-finite cost, or an unusable start date, gives no value.
TEST(AgentCostProjection, ThirtyDays) {
    const Date now = dateFromSeconds(1'750'000'000);
    auto ago = [&](double s) { return dateFromSeconds(1'750'000'000 - s); };
    EXPECT_FALSE(AgentCost::projectedMonthly(10, ago(3599), now));
    EXPECT_EQ(AgentCost::projectedMonthly(10, ago(86400), now), 300);
    EXPECT_EQ(AgentCost::projectedMonthly(10, ago(3600), now), 10.0 / 3600 * 2'592'000);
    EXPECT_FALSE(AgentCost::projectedMonthly(-1, ago(86400), now));
    EXPECT_FALSE(AgentCost::projectedMonthly(std::numeric_limits<double>::infinity(), ago(86400), now));
    EXPECT_FALSE(AgentCost::projectedMonthly(10, dateFromSeconds(std::nan("")), now));
    EXPECT_EQ(AgentCost::projectedMonthly(0, ago(7200), now), 0);
}

}  // namespace
}  // namespace orvane
