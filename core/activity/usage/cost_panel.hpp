// The cost panel's presentation decisions that need no widget: which state
// it shows, the rows each list keeps, a project row's registered project and
// bar, and the names the user gave live sessions.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/cost_summary.hpp"
#include "core/model/project.hpp"

namespace orvane::CostPanel {

enum class State { dashboard, indexing, empty };

// Only the models and the indexing flag decide: models show the dashboard
// even while indexing goes on.
[[nodiscard]] State state(const CostService::CostSummary& summary, bool indexing);

inline constexpr std::size_t projectRows = 8;
inline constexpr std::size_t modelRows = 8;
inline constexpr std::size_t sessionRows = 20;

inline constexpr double barLength = 168;
inline constexpr double barMinimum = 3;

// The first project, in the store's order, whose path is the folder or
// contains it ("/p/app" holds "/p/app/sub"; "/p/ap" holds neither).
[[nodiscard]] const Project* matchingProject(std::span<const Project> projects, std::string_view folder);

// The fill of a project row's bar: its share of the first (costliest) row,
// clamped to the bar, never under barMinimum.
[[nodiscard]] double barWidth(double cost, double firstCost);

// The rows after the first `shown`: how many, and their summed cost.
struct Rest {
    std::size_t count = 0;
    double cost = 0;
    bool operator==(const Rest&) const = default;
};
[[nodiscard]] Rest rest(std::span<const CostService::CostSlice> slices, std::size_t shown);

struct LiveSession {
    std::string userTitle;
    std::optional<std::string> transcriptPath;
};
// Transcript path → the user's title, trimmed of spaces and tabs; blank
// titles and sessions without a transcript are left out, a later session
// replaces an earlier one.
[[nodiscard]] std::map<std::string, std::string> userTitles(std::span<const LiveSession> sessions);

}  // namespace orvane::CostPanel
