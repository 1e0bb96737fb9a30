#include "core/activity/history/history_rows.hpp"

namespace orvane::SessionHistory {

std::vector<ListRow> listRows(std::span<const DayGroup> groups) {
    std::size_t count = 0;
    for (const DayGroup& g : groups) count += g.records.empty() ? 0 : g.records.size() + 1;
    std::vector<ListRow> rows;
    rows.reserve(count);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].records.empty()) continue;
        rows.push_back({g, 0, true});
        for (std::size_t r = 0; r < groups[g].records.size(); ++r) rows.push_back({g, r, false});
    }
    return rows;
}

}  // namespace orvane::SessionHistory
