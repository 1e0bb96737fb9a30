/*
 * Decides whether a transcript must be read again and holds the records of those already read. The
 * usual round is to ask needsReindex with a file's present time and size, hand a newly built
 * record to store with those same two values, and drop paths that are gone through prune. All of
 * them work on one map keyed by path, which encode and decode turn into text and back.
 */
#include "core/activity/history/history_index.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/json.hpp"

namespace orvane {

bool HistoryIndex::needsReindex(const std::optional<Entry>& cached, Date modifiedAt, std::int64_t byteSize) {
    return needsReindex(cached ? &*cached : nullptr, modifiedAt, byteSize);
}

bool HistoryIndex::needsReindex(const Entry* cached, Date modifiedAt, std::int64_t byteSize) {
    if (cached == nullptr) return true;
    // Size is compared exactly and first; the time matters only when sizes agree. With equal
    // sizes, a cached 100.0004 against 100.0 counts as unchanged, while 100.002 asks for a new
    // read.
    if (cached->byteSize != byteSize) return true;
    // A time that went through JSON and back may differ in its last digits.
    return std::abs(cached->mtime - secondsSince1970(modifiedAt)) > 0.001;
}

bool HistoryIndex::needsReindex(std::string_view fileAt, Date modifiedAt, std::int64_t byteSize) const {
    const auto it = entries.find(std::string(fileAt));
    return needsReindex(it == entries.end() ? nullptr : &it->second, modifiedAt, byteSize);
}

// The result is a copy, so a later store or prune does not affect it.
std::optional<HistoryIndex::Entry> HistoryIndex::entry(std::string_view forFileAt) const {
    auto it = entries.find(std::string(forFileAt));
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

void HistoryIndex::store(SessionRecord record, Date modifiedAt, std::int64_t byteSize) {
    // The key is copied out before the record is moved into the entry; taking it afterwards could
    // read an emptied string.
    std::string key = record.filePath;
    entries.insert_or_assign(std::move(key), Entry{secondsSince1970(modifiedAt), byteSize, std::move(record)});
}

void HistoryIndex::prune(const std::set<std::string, std::less<>>& keeping) {
    std::erase_if(entries, [&](const auto& kv) { return !keeping.contains(kv.first); });
}

std::vector<SessionRecord> HistoryIndex::records() const {
    std::vector<SessionRecord> out;
    out.reserve(entries.size());
    for (const auto& [path, e] : entries) out.push_back(e.record);
    // The map yields entries by path, and the stable sort keeps that order among records with
    // equal times.
    std::stable_sort(out.begin(), out.end(),
                     [](const SessionRecord& a, const SessionRecord& b) { return a.lastActivityAt > b.lastActivityAt; });
    return out;
}

nlohmann::json HistoryIndex::toJson() const {
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [path, e] : entries) {
        list[path] = {{"mtime", e.mtime}, {"byteSize", e.byteSize}, {"record", e.record.toJson()}};
    }
    return {{"version", version}, {"entries", std::move(list)}};
}

std::optional<HistoryIndex> HistoryIndex::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto version = json::integer(*o, "version");
    auto list = json::object(*o, "entries");
    if (!version || !list) return std::nullopt;
    // The version is carried over as read and is not compared with currentVersion here.
    HistoryIndex out(*version, {});
    for (auto field : *list) {
        auto e = json::asObject(field.value);
        if (!e) return std::nullopt;
        auto mtime = json::number(*e, "mtime");
        auto byteSize = json::integer(*e, "byteSize");
        auto recordValue = json::member(*e, "record");
        if (!mtime || !byteSize || !recordValue) return std::nullopt;
        auto record = SessionRecord::fromJson(*recordValue);
        // Entries gather in a local index that is returned only after the loop, so a failure in
        // the third entry also discards the first two.
        if (!record) return std::nullopt;
        // A repeated key keeps its last value, as the reader does everywhere.
        out.entries.insert_or_assign(std::string(field.key), Entry{*mtime, *byteSize, std::move(*record)});
    }
    return out;
}

std::string HistoryIndex::encode() const { return json::dump(toJson()); }

std::optional<HistoryIndex> HistoryIndex::decode(std::string_view text) {
    json::Parser parser;
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    return fromJson(*root);
}

}  // namespace orvane
