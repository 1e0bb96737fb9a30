// The history's cache: one record per transcript file, keyed by the file's
// path, with the modification time and size the record was built from, so
// that only changed files are read again. Its JSON form is history.json.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/history/session_record.hpp"
#include "core/foundation/json_fwd.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

class HistoryIndex {
public:
    static constexpr std::int64_t currentVersion = 1;

    struct Entry {
        // Seconds since 1970, in the file as a plain number.
        double mtime = 0;
        std::int64_t byteSize = 0;
        SessionRecord record;
        bool operator==(const Entry&) const = default;
    };

    HistoryIndex(std::int64_t indexVersion, std::map<std::string, Entry> indexEntries)
        : version(indexVersion), entries(std::move(indexEntries)) {}

    std::int64_t version;
    // Keyed by the transcript's absolute path, the same string as the
    // record's filePath.
    std::map<std::string, Entry> entries;

    // True without an entry, with another size, or with a modification time
    // more than a millisecond away from the cached one.
    [[nodiscard]] static bool needsReindex(const std::optional<Entry>& cached, Date modifiedAt, std::int64_t byteSize);
    // The same without copying the entry; null is no entry.
    [[nodiscard]] static bool needsReindex(const Entry* cached, Date modifiedAt, std::int64_t byteSize);
    [[nodiscard]] bool needsReindex(std::string_view fileAt, Date modifiedAt, std::int64_t byteSize) const;

    [[nodiscard]] std::optional<Entry> entry(std::string_view forFileAt) const;
    // Replaces whatever is stored under the record's filePath.
    void store(SessionRecord record, Date modifiedAt, std::int64_t byteSize);
    // Drops every entry whose path is not in the set.
    void prune(const std::set<std::string, std::less<>>& keeping);

    // Latest activity first.
    [[nodiscard]] std::vector<SessionRecord> records() const;

    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing of a document with a missing or mistyped key or an unknown
    // provider is used.
    [[nodiscard]] static std::optional<HistoryIndex> fromJson(const json::Element& element);
    // The text of history.json, and back.
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static std::optional<HistoryIndex> decode(std::string_view text);

    bool operator==(const HistoryIndex&) const = default;
};

}  // namespace orvane
