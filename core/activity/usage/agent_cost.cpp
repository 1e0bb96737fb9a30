/*
 * Turns a JSON price catalogue into a table of prices per million tokens, finds the entry for a
 * model name and multiplies token counts by its prices. Lookup goes from strict to loose: pricing
 * tries exact matches first and builds the lower-cased index only when those fail. That index
 * holds views of the table's keys, so the table must outlive it and keep its entries. Once the
 * prices are found, breakdown and cost need nothing else, and format and projectedMonthly work on
 * plain amounts without the table.
 */
#include "core/activity/usage/agent_cost.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::AgentCost {
namespace {

constexpr std::array<std::string_view, 6> kPreferredProviders = {
    "anthropic", "openai", "google", "google-vertex", "amazon-bedrock", "azure",
};

// A provider that is not listed gets the end position, 6, and so ranks behind the listed ones:
// "openai" gives 1, "azure" gives 5.
std::size_t providerRank(std::string_view provider) {
    auto it = std::find(kPreferredProviders.begin(), kPreferredProviders.end(), provider);
    return static_cast<std::size_t>(it - kPreferredProviders.begin());
}

// A price counts only as a finite, non-negative JSON number.
std::optional<double> price(const json::Object& cost, std::string_view key) {
    auto v = json::number(cost, key);
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

// The longest listed identifier that the candidate continues with "-".
std::optional<std::string_view> longestPrefix(std::string_view candidate,
                                              const std::unordered_map<std::string, std::string_view>& index) {
    // Offsets are gathered left to right and tried right to left, so the first hit is the longest
    // prefix: "a-b-c" tries "a-b", then "a". The whole candidate is not tried here, because
    // pricing has already looked it up in the index.
    std::vector<std::size_t> hyphens;
    for (text::CharacterCursor cur(candidate); !cur.atEnd(); cur.advance()) {
        if (cur.current() == "-") hyphens.push_back(cur.offset());
    }
    std::string key;
    for (auto it = hyphens.rbegin(); it != hyphens.rend(); ++it) {
        key.assign(candidate.substr(0, *it));
        if (auto found = index.find(key); found != index.end()) return found->second;
    }
    return std::nullopt;
}

double classCost(std::int64_t count, double perMillion) {
    // The negated comparison makes a NaN price cost nothing as well. Otherwise 2,000 tokens at 3
    // per million cost 3 * 2000 / 1,000,000 = 0.006.
    if (count < 1 || !(perMillion > 0)) return 0;
    return perMillion * static_cast<double>(count) / 1'000'000.0;
}

std::optional<std::string> formatCurrency(double amount, std::string_view locale) {
    // Building a formatter costs far more than using one; a view formats
    // many amounts in one locale.
    thread_local std::string cachedLocale;
    // Each thread keeps one formatter, for the locale it used last, so no lock is needed;
    // alternating between two locales rebuilds it every time.
    thread_local std::optional<icu::number::LocalizedNumberFormatter> cached;
    UErrorCode status = U_ZERO_ERROR;
    if (!cached || cachedLocale != locale) {
        icu::Locale loc(std::string(locale).c_str());
        // The early returns come before either cached value changes, so the previous formatter
        // still matches the locale stored beside it.
        if (loc.isBogus()) return std::nullopt;
        icu::CurrencyUnit usd(u"USD", status);
        if (U_FAILURE(status)) return std::nullopt;
        // Half-even rounding sends an exact tie to the even digit: 0.125 becomes 0.12 and 0.375
        // becomes 0.38.
        cached = icu::number::NumberFormatter::with()
                     .unit(usd)
                     .precision(icu::number::Precision::fixedFraction(2))
                     .roundingMode(UNUM_ROUND_HALFEVEN)
                     .grouping(UNUM_GROUPING_AUTO)
                     .locale(loc);
        cachedLocale = locale;
    }
    auto formatted = cached->formatDouble(amount, status);
    if (U_FAILURE(status)) return std::nullopt;
    auto u = formatted.toString(status);
    if (U_FAILURE(status) || u.isEmpty()) return std::nullopt;
    std::string out;
    u.toUTF8String(out);
    return out;
}

// When ICU cannot format the amount, the text is a bare number with two decimals and no currency
// sign.
std::string formatted(double amount, std::string_view locale) {
    if (auto s = formatCurrency(amount, locale)) return *s;
    // The longest finite double has 309 digits before the point; with sign, point, two decimals
    // and the terminator that makes 314 bytes.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", amount);
    return buf;
}

}  // namespace

// Bytes that do not parse to an object give an empty table, while a provider or model of the wrong
// shape is skipped alone and the rest are still read.
PricingTable parsePricing(std::string_view bytes) {
    PricingTable table;
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return table;
    auto top = json::asObject(*root);
    if (!top) return table;

    struct Provider {
        std::size_t rank;
        std::string_view id;
        json::Element value;
    };
    std::vector<Provider> providers;
    for (auto field : *top) providers.push_back({providerRank(field.key), field.key, field.value});
    // Unlisted providers share one rank, so the id breaks the tie and the winner does not depend
    // on the order in the catalogue.
    std::stable_sort(providers.begin(), providers.end(), [](const Provider& a, const Provider& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.id < b.id;
    });

    for (const auto& provider : providers) {
        auto p = json::asObject(provider.value);
        if (!p) continue;
        auto models = json::object(*p, "models");
        if (!models) continue;
        for (auto entry : *models) {
            // Only an entry that reaches the table claims its id. A model skipped further down for
            // lack of a price leaves the id open to a provider of lower rank.
            if (entry.key.empty() || table.contains(entry.key)) continue;
            auto model = json::asObject(entry.value);
            if (!model) continue;
            auto cost = json::object(*model, "cost");
            if (!cost) continue;
            auto input = price(*cost, "input");
            auto output = price(*cost, "output");
            // One positive price is enough: input 0 with output 15 is kept. With neither, the
            // entry would take the id from a later provider that does have a price.
            if (!(input.value_or(0) > 0) && !(output.value_or(0) > 0)) continue;
            // Cache prices stay optional so that breakdown can tell a missing one, charged at the
            // input price, from a listed 0, which costs nothing.
            table.emplace(std::string(entry.key), ModelPricing{input.value_or(0), output.value_or(0),
                                                               price(*cost, "cache_read"), price(*cost, "cache_write")});
        }
    }
    return table;
}

std::string normalizedModelName(std::string_view model) {
    std::string lower = text::toLower(text::trimWhitespace(model));
    // Everything from the first "[" on is dropped, and the second trim removes the blanks left
    // before it: "Opus 4 [1m]" becomes "opus 4 " and then "opus 4". A name that starts with "["
    // ends up empty.
    if (auto bracket = lower.find('['); bracket != std::string::npos) lower.erase(bracket);
    return std::string(text::trimScalars(lower, text::isBlank));
}

std::unordered_map<std::string, std::string_view> lowercasedKeyIndex(const PricingTable& table) {
    // The values point at keys inside the map's nodes, which stay put when other entries are added
    // or removed.
    std::unordered_map<std::string, std::string_view> index;
    index.reserve(table.size());
    // The table iterates in code-point order, so the first to arrive wins.
    for (const auto& [id, _] : table) index.try_emplace(text::toLower(id), id);
    return index;
}

std::optional<ModelPricing> pricing(std::string_view model, const PricingTable& table) {
    // This index lasts for one call, so each lookup that gets past the exact matches builds it
    // again.
    LowercasedKeys keys;
    return pricing(model, table, keys);
}

// `keys` must be empty or built from this same table: a filled one is used as it stands, and an id
// found in it is taken to be a key of `table`.
std::optional<ModelPricing> pricing(std::string_view model, const PricingTable& table, LowercasedKeys& keys) {
    if (table.empty()) return std::nullopt;
    // Every listed identifier is found by its own name, even one that the
    // normalising below would change (blanks, "[", capitals).
    if (auto it = table.find(model); it != table.end()) return it->second;
    const std::string name = normalizedModelName(model);
    if (name.empty()) return std::nullopt;

    // "x/y/model" gives the candidates "x/y/model" and "model", while a trailing slash adds none.
    // Both are views of `name`, which therefore has to stay unchanged until the return.
    std::vector<std::string_view> candidates{name};
    if (auto slash = name.rfind('/'); slash != std::string::npos && slash + 1 < name.size())
        candidates.push_back(std::string_view(name).substr(slash + 1));

    // Each stage tries both candidates before the next, looser one starts, so an exact match on
    // the short name beats a prefix match on the full name.
    for (auto c : candidates) {
        if (auto it = table.find(c); it != table.end()) return it->second;
    }
    if (!keys) keys = lowercasedKeyIndex(table);
    const auto& index = *keys;
    for (auto c : candidates) {
        if (auto it = index.find(std::string(c)); it != index.end()) return table.find(it->second)->second;
    }
    for (auto c : candidates) {
        if (auto id = longestPrefix(c, index)) return table.find(*id)->second;
    }
    return std::nullopt;
}

CostBreakdown breakdown(const TokenUsage& usage, const ModelPricing& pricing) {
    return {
        classCost(usage.input, pricing.inputPerMillion),
        classCost(usage.output, pricing.outputPerMillion),
        classCost(usage.cacheRead, pricing.cacheReadPerMillion.value_or(pricing.inputPerMillion)),
        classCost(usage.cacheWrite, pricing.cacheWritePerMillion.value_or(pricing.inputPerMillion)),
    };
}

double cost(const TokenUsage& usage, const ModelPricing& pricing) { return breakdown(usage, pricing).total(); }

std::string format(double amount, std::string_view locale) {
    if (!std::isfinite(amount)) amount = 0;
    // Without this branch 0.004 would round to 0.00 and look like no spend at all. Zero and
    // negative amounts pass on to the normal text.
    if (amount > 0 && amount < 0.01) {
        std::string out = "<";
        out += formatted(0.01, locale);
        return out;
    }
    return formatted(amount, locale);
}

std::optional<double> projectedMonthly(double spentSoFar, Date since, Date now) {
    const double elapsed = secondsSince1970(now) - secondsSince1970(since);
    // Written as a negation, the test also refuses a NaN time span, and the minimum keeps the
    // division below away from zero.
    if (!std::isfinite(spentSoFar) || spentSoFar < 0 || !(elapsed >= minimumProjectionWindow)) return std::nullopt;
    // Thirty days are 30 * 86,400 = 2,592,000 seconds: 5 spent in ten days (864,000 seconds)
    // projects to 15.
    return (spentSoFar / elapsed) * 2'592'000.0;
}

}  // namespace orvane::AgentCost
