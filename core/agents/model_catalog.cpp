/*
 * Reduces a JSON catalogue to lists of model ids and a table of context sizes, and picks the list
 * to offer for a session kind. The functions that take a document go through withDocument, which
 * parses it and hands the root object to recentIn, catalogIn or limitsIn; reduce runs the last two
 * on one parse. models then chooses between the agent's own ids, a given catalogue and the
 * built-in lists, while isStale tells from two times whether a fetch is due.
 */
#include "core/agents/model_catalog.hpp"

#include <algorithm>

#include "core/foundation/json.hpp"

namespace orvane::ModelCatalog {
namespace {

// Ends in "-20" and six more digits: a dated snapshot of a model.
bool isDated(std::string_view id) {
    // Nine characters make up the suffix: "claude-x-20250101" ends in "-20250101" and counts as
    // dated, "claude-x-2025" does not.
    if (id.size() < 9) return false;
    const std::string_view tail = id.substr(id.size() - 9);
    if (!tail.starts_with("-20")) return false;
    return std::ranges::all_of(tail.substr(3), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> recentIn(const json::Object& document, std::string_view provider, std::size_t limit) {
    const auto models = json::path(document, {provider, "models"});
    if (!models) return {};
    struct Entry {
        std::string id;
        std::string released;
    };
    std::vector<Entry> kept;
    for (const auto field : *models) {
        const std::string_view id = field.key;
        if (!id.starts_with("claude-") || isDated(id) || !isNetworkModelID(id)) continue;
        const auto model = json::asObject(field.value);
        if (!model) continue;
        Entry entry{std::string(id), std::string(json::string(*model, "release_date").value_or(""))};
        // A repeated id: the last one wins, as everywhere in our JSON.
        const auto same = std::ranges::find(kept, entry.id, &Entry::id);
        // The replacement keeps the place of the first occurrence, which decides the order among
        // equal release dates because the sort below is stable.
        if (same != kept.end()) {
            *same = std::move(entry);
        } else {
            kept.push_back(std::move(entry));
        }
    }
    // The empty date is the smallest text, so undated ids end up last.
    std::ranges::stable_sort(kept, std::greater<>{}, &Entry::released);
    std::vector<std::string> ids;
    for (auto& entry : kept) {
        // The limit applies after the sort, so it drops the oldest ids, not those that come last
        // in the document.
        if (ids.size() >= limit) break;
        ids.push_back(std::move(entry.id));
    }
    return ids;
}

Catalog catalogIn(const json::Object& document) {
    Catalog catalog;
    auto claude = recentIn(document, "anthropic", claudeModelCount);
    if (!claude.empty()) catalog.emplace("claude", std::move(claude));
    return catalog;
}

ContextLimits limitsIn(const json::Object& document) {
    ContextLimits limits;
    // Both providers fill one table and a later entry overwrites an earlier one, so the order here
    // settles an id found under both.
    for (const std::string_view provider : {"anthropic", "openai"}) {
        const auto models = json::path(document, {provider, "models"});
        if (!models) continue;
        for (const auto field : *models) {
            if (!isNetworkModelID(field.key)) continue;
            const auto model = json::asObject(field.value);
            // Each step passes on nothing when the one before found nothing, so a model without an
            // integer context is left out instead of being stored as 0.
            const auto limit = model ? json::object(*model, "limit") : std::nullopt;
            const auto context = limit ? json::integer(*limit, "context") : std::nullopt;
            if (context) limits.insert_or_assign(std::string(field.key), *context);
        }
    }
    return limits;
}

// The parser is local, so f runs while it still exists; the callers' functions return containers
// that own their data and outlive it.
template <class F>
auto withDocument(std::string_view text, F f) -> std::optional<decltype(f(std::declval<const json::Object&>()))> {
    json::Parser parser;
    const auto element = parser.parse(text);
    const auto document = element ? json::asObject(*element) : std::nullopt;
    if (!document) return std::nullopt;
    return f(*document);
}

}  // namespace

bool isNetworkModelID(std::string_view id) {
    if (id.empty() || id.size() > 100) return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == ':' || c == '[' || c == ']' || c == '-';
    });
}

std::vector<std::string> recentModelIDs(std::string_view provider, std::size_t limit, std::string_view document) {
    return withDocument(document, [&](const json::Object& o) { return recentIn(o, provider, limit); })
        .value_or(std::vector<std::string>{});
}

Catalog buildCatalog(std::string_view document) { return withDocument(document, catalogIn).value_or(Catalog{}); }

ContextLimits contextLimits(std::string_view document) {
    return withDocument(document, limitsIn).value_or(ContextLimits{});
}

std::optional<Reduction> reduce(std::string_view document) {
    return withDocument(document, [](const json::Object& o) { return Reduction{catalogIn(o), limitsIn(o)}; });
}

const Catalog& fallbackModels() {
    static const Catalog lists = {
        {"claude", {"fable", "opus", "sonnet", "haiku"}},
        {"codex", {"gpt-5.6-sol", "gpt-5.6-terra", "gpt-5.6-luna", "gpt-5.4-mini"}},
    };
    return lists;
}

std::vector<std::string> models(SessionKind kind, std::span<const std::string> codexCacheSlugs,
                                const Catalog& catalog) {
    if (kind == SessionKind::codex && !codexCacheSlugs.empty())
        return {codexCacheSlugs.begin(), codexCacheSlugs.end()};
    const std::string_view raw = rawValue(kind);
    // An empty list counts as no list, and the search goes on to the built-in ones.
    if (const auto listed = catalog.find(raw); listed != catalog.end() && !listed->second.empty())
        return listed->second;
    if (const auto builtIn = fallbackModels().find(raw); builtIn != fallbackModels().end()) return builtIn->second;
    return {};
}

bool isStale(std::optional<Date> fetchedAt, Date now) {
    if (!fetchedAt) return true;
    // A fetch time 10 seconds ahead gives an age of -10 and is stale; an age of 86399 is still
    // fresh, 86400 is not.
    const double age = secondsSince1970(now) - secondsSince1970(*fetchedAt);
    return age < 0 || age >= refreshIntervalSeconds;
}

}  // namespace orvane::ModelCatalog
