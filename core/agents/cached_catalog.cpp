/*
 * Reads and writes the cached model catalogue as JSON text. Reading is all or nothing: one entry
 * of the wrong type rejects the whole text, so a caller gets a complete catalogue or none. Writing
 * mirrors it with the same keys and the same 2001-based time, so the two must change together.
 */
#include "core/agents/cached_catalog.hpp"

#include "core/foundation/json.hpp"

namespace orvane::CachedCatalogCodec {

std::optional<CachedCatalog> decode(std::string_view text) {
    json::Parser parser;
    const auto element = parser.parse(text);
    const auto root = element ? json::asObject(*element) : std::nullopt;
    if (!root) return std::nullopt;
    const auto models = json::object(*root, "models");
    const auto fetchedAt = json::number(*root, "fetchedAt");
    if (!models || !fetchedAt) return std::nullopt;

    CachedCatalog catalog;
    catalog.fetchedAt = dateFromSecondsSince2001(*fetchedAt);
    for (const auto field : *models) {
        const auto list = json::asArray(field.value);
        if (!list) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto id : *list) {
            const auto idText = json::asString(id);
            if (!idText) return std::nullopt;
            ids.emplace_back(*idText);
        }
        // If the loop meets a key twice, the later list replaces the earlier one.
        catalog.models.insert_or_assign(std::string(field.key), std::move(ids));
    }
    const auto limits = json::member(*root, "limits");
    // A null counts as absent, while an empty object gives a table that is present but empty.
    if (limits && !json::isNull(*limits)) {
        const auto table = json::asObject(*limits);
        if (!table) return std::nullopt;
        ModelCatalog::ContextLimits read;
        for (const auto field : *table) {
            const auto size = json::asInteger(field.value);
            if (!size) return std::nullopt;
            read.insert_or_assign(std::string(field.key), *size);
        }
        catalog.limits = std::move(read);
    }
    return catalog;
}

std::string encode(const CachedCatalog& catalog) {
    nlohmann::json root = nlohmann::json::object();
    nlohmann::json models = nlohmann::json::object();
    for (const auto& [kind, ids] : catalog.models) models[kind] = ids;
    root["models"] = std::move(models);
    root["fetchedAt"] = secondsSince2001(catalog.fetchedAt);
    // Absent limits write no key and so read back as absent; an empty map is written as {} and
    // reads back as present.
    if (catalog.limits) {
        nlohmann::json limits = nlohmann::json::object();
        for (const auto& [id, size] : *catalog.limits) limits[id] = size;
        root["limits"] = std::move(limits);
    }
    return json::dump(root);
}

}  // namespace orvane::CachedCatalogCodec
