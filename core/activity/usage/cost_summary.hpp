// This week's cost from the cost index and the price table: totals of this
// and the previous week by token class, and this week per model, working
// folder and transcript, in the orders the cost panel lists them. One pass
// over the index; the week's start, the moment and the zone are arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/usage/agent_cost.hpp"
#include "core/activity/usage/cost_index.hpp"
#include "core/foundation/time.hpp"

namespace orvane::CostService {

// One row of a breakdown; `key` is unique within its list.
struct CostSlice {
    // Model name, working folder or transcript path.
    std::string key;
    std::string label;
    TokenUsage usage;
    // Sessions only: the project folder's name.
    std::optional<std::string> detail;
    double cost = 0;
    // False only for a model without a price.
    bool priced = true;
    // Sessions only: the transcript's agent kind.
    std::optional<std::string> kind;

    bool operator==(const CostSlice&) const = default;
};

struct CostSummary {
    CostBreakdown week;
    CostBreakdown previousWeek;
    std::vector<CostSlice> projects;
    std::vector<CostSlice> models;
    // The latest transcripts first, at most sessionLimit.
    std::vector<CostSlice> sessions;
    std::optional<double> projectedMonthly;
    std::vector<std::string> unpricedModels;

    bool operator==(const CostSummary&) const = default;
};

inline constexpr std::size_t sessionLimit = 50;

// The folder task worktrees are made in: hidden by its name, but its
// sessions are the user's work.
inline constexpr std::string_view worktreesFolderName = ".orvane-worktrees";

// A working folder inside a hidden folder (a component starting with "."),
// other than the worktrees folder: such a transcript counts nowhere.
[[nodiscard]] bool isInHiddenFolder(std::string_view cwd);

// `weekStart` is the Monday 00:00 of this week in `zone`; this week is its
// day and the six after, the previous week the seven before.
[[nodiscard]] CostSummary recompute(const Index& index, const PricingTable& pricing, Date weekStart, Date now,
                                    const TimeZone& zone);

// The last component of a path ("/p/app/" → "app"); the whole path when it
// has none.
[[nodiscard]] std::string lastPathComponent(std::string_view path);

}  // namespace orvane::CostService
