/*
 * Turns a cost summary, registered projects and live sessions into plain values a view can draw.
 * Each result depends on the arguments alone, so the functions can be called in any order.
 */
#include "core/activity/usage/cost_panel.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::CostPanel {

State state(const CostService::CostSummary& summary, bool indexing) {
    if (!summary.models.empty()) return State::dashboard;
    return indexing ? State::indexing : State::empty;
}

// The result points into the caller's span, so it must not outlive those projects.
const Project* matchingProject(std::span<const Project> projects, std::string_view folder) {
    for (const Project& project : projects) {
        if (project.path == folder) return &project;
        // The size test keeps the index below in range, and the "/" found there stops "/p/app"
        // from claiming "/p/apple".
        if (folder.size() > project.path.size() && folder.starts_with(project.path) &&
            folder[project.path.size()] == '/') {
            return &project;
        }
    }
    return nullptr;
}

double barWidth(double cost, double firstCost) {
    const double share = firstCost > 0 ? cost / firstCost : 0;
    // Negated so that a NaN share gets the minimum too. A cost of 5 against 20 passes with 0.25
    // and gives 42 of 168.
    if (!(share > 0)) return barMinimum;
    return std::max(barMinimum, barLength * std::min(share, 1.0));
}

Rest rest(std::span<const CostService::CostSlice> slices, std::size_t shown) {
    Rest out;
    for (std::size_t i = shown; i < slices.size(); ++i) {
        ++out.count;
        out.cost += slices[i].cost;
    }
    return out;
}

std::map<std::string, std::string> userTitles(std::span<const LiveSession> sessions) {
    std::map<std::string, std::string> titles;
    for (const LiveSession& session : sessions) {
        std::string_view title = session.userTitle;
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!title.empty() && blank(title.front())) title.remove_prefix(1);
        while (!title.empty() && blank(title.back())) title.remove_suffix(1);
        if (title.empty() || !session.transcriptPath) continue;
        titles.insert_or_assign(*session.transcriptPath, std::string(title));
    }
    return titles;
}

}  // namespace orvane::CostPanel
