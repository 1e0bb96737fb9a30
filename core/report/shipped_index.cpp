/*
 * Turns the index into JSON text and back, one entry at a time. Writing leaves out single paths
 * that JSON cannot hold, while reading is all or nothing: the first entry that fails makes the
 * whole decode return nothing.
 */
#include "core/report/shipped_index.hpp"

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ShippedService {

nlohmann::json IndexEntry::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["mtime"] = mtime;
    out["size"] = size;
    out["stats"] = stats.toJson();
    // Without an id the key is left out, not written as null.
    if (lastMessageID) out["lastMessageID"] = *lastMessageID;
    return out;
}

std::optional<IndexEntry> IndexEntry::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto mtime = json::number(*o, "mtime");
    // Read as a signed number so that a negative one can be refused below; the cast would turn -1
    // into a huge offset.
    auto size = json::integer(*o, "size");
    auto statsValue = json::member(*o, "stats");
    if (!mtime || !size || *size < 0 || !statsValue) return std::nullopt;
    auto stats = ShippedFileStats::fromJson(*statsValue);
    if (!stats) return std::nullopt;
    IndexEntry out{*mtime, static_cast<std::uint64_t>(*size), std::move(*stats), std::nullopt};
    if (!json::readOptional(*o, "lastMessageID", out.lastMessageID, json::asString)) return std::nullopt;
    return out;
}

std::string encodeIndex(const Index& index) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [path, entry] : index) {
        if (text::isValidUtf8(path)) out[path] = entry.toJson();
    }
    return json::dump(out);
}

std::optional<Index> decodeIndex(std::string_view text) {
    json::Parser parser;
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    Index index;
    for (auto field : *o) {
        auto entry = IndexEntry::fromJson(field.value);
        if (!entry) return std::nullopt;
        // If a path occurs twice, the later entry wins.
        index.insert_or_assign(std::string(field.key), std::move(*entry));
    }
    return index;
}

}  // namespace orvane::ShippedService
