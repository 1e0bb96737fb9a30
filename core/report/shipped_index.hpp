// The weekly report's transcript index and its file, shipped-index.json:
// one object, transcript path → entry. An entry holds what the last scan
// saw of the file (modification time and the offset read up to) and the
// file's statistics, so that an unchanged file is never read again and a
// grown one is read from where the last scan stopped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/weekly/shipped_file_stats.hpp"
#include "core/foundation/json_fwd.hpp"

namespace orvane::ShippedService {

struct IndexEntry {
    // Compared exactly with the file's time on the next scan, so it is
    // written in the shortest form that reads back identical.
    double mtime = 0;
    // Bytes consumed: up to and including the last line feed read. A line
    // still being written is read whole by the next scan.
    std::uint64_t size = 0;
    ShippedFileStats stats;
    // The last Claude message counted, handed back when the file continues.
    std::optional<std::string> lastMessageID;

    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing when a required key is missing or mistyped.
    [[nodiscard]] static std::optional<IndexEntry> fromJson(const json::Element& element);

    bool operator==(const IndexEntry&) const = default;
};

// Absolute transcript path → entry.
using Index = std::map<std::string, IndexEntry>;

// The file's text, without indentation. A path that is not valid UTF-8
// cannot be a JSON key unchanged: it stays out, and its file is read anew
// at each launch.
[[nodiscard]] std::string encodeIndex(const Index& index);
// Nothing when the text is not such an object or any entry fails: the
// whole index is then rebuilt.
[[nodiscard]] std::optional<Index> decodeIndex(std::string_view text);

}  // namespace orvane::ShippedService
