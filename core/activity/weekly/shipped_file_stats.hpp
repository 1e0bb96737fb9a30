// The weekly-report record of one transcript: merged activity intervals and
// a few counts, small enough to keep per file in the report's index and
// continued scan by scan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/json_fwd.hpp"

namespace orvane {

// [start, end] in seconds since 1970 UTC.
using ActivityInterval = std::array<double, 2>;

struct ShippedFileStats {
    std::string kind;
    std::optional<std::string> cwd;
    std::int64_t prompts = 0;
    std::int64_t toolCalls = 0;
    std::int64_t outputTokens = 0;
    // Sorted by start after a scan, neighbours more than ShippedScan::mergeGap apart.
    std::vector<ActivityInterval> intervals;

    [[nodiscard]] double totalSeconds() const;

    // The "stats" object of a file's entry in the weekly-report index.
    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing when a required key is missing or has the wrong type. An
    // interval of fewer than two numbers (a damaged index) is dropped.
    [[nodiscard]] static std::optional<ShippedFileStats> fromJson(const json::Element& element);

    bool operator==(const ShippedFileStats&) const = default;
};

}  // namespace orvane
