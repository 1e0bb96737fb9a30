// Commit counts of one project's week, read from the text of the weekly
// git log (each commit as 0x01, time, tab, raw message, 0x02, then its
// --numstat lines). The application sums the projects with +.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/foundation/json_fwd.hpp"

namespace orvane {

struct ShippedGitStats {
    std::int64_t commits = 0;
    std::int64_t agentCommits = 0;
    std::int64_t insertions = 0;
    std::int64_t deletions = 0;

    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing unless all four keys hold integers.
    [[nodiscard]] static std::optional<ShippedGitStats> fromJson(const json::Element& element);

    bool operator==(const ShippedGitStats&) const = default;
};

[[nodiscard]] ShippedGitStats operator+(const ShippedGitStats& a, const ShippedGitStats& b);

namespace ShippedGit {

[[nodiscard]] ShippedGitStats parse(std::string_view log);

}  // namespace ShippedGit
}  // namespace orvane
