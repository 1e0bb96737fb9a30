// What the activity sheet's trace panel shows of an event list, decided
// without a widget: the summary badges in rows of four, the alert list, the
// files, the timeline and the texts of durations. The panel draws this value
// and keeps nothing; it is rebuilt from the events at each load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/trace/trace_summary.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/color.hpp"

namespace orvane {

struct TraceBadgeLook {
    // Unique within the list: a category's raw value, or "failures",
    // "running", "subagents", "files".
    std::string key;
    std::string icon;
    Color tint;
    std::string text;
    bool operator==(const TraceBadgeLook&) const = default;
};

struct TracePanelModel {
    static constexpr std::size_t fileLimit = 12;
    static constexpr std::size_t alertLimit = 6;
    static constexpr std::int64_t timelineLimit = 200;
    static constexpr std::size_t badgesPerRow = 4;

    TraceSummary summary;
    // Most recently touched first, at most fileLimit.
    std::vector<FileTouch> files;
    // The first alertLimit sensitive events, in event order.
    std::vector<ToolEvent> alerts;
    // Every sensitive event counts, listed or not.
    std::int64_t alertCount = 0;
    std::set<std::string, std::less<>> alertIDs;
    // The last timelineLimit events, oldest first.
    std::vector<ToolEvent> timeline;
    std::int64_t totalEvents = 0;

    [[nodiscard]] static TracePanelModel make(std::span<const ToolEvent> events,
                                              const std::optional<std::string>& relativeTo);

    [[nodiscard]] bool isFlagged(const ToolEvent& event) const { return alertIDs.contains(event.id); }
    // Only when older calls were left out of the timeline.
    [[nodiscard]] bool timelineTruncated() const {
        return static_cast<std::int64_t>(timeline.size()) < totalEvents;
    }
    [[nodiscard]] std::int64_t hiddenAlerts() const {
        return alertCount - static_cast<std::int64_t>(alerts.size());
    }

    // Categories in display order, then failures, running, subagents and
    // files; each only with a count of at least 1.
    [[nodiscard]] std::vector<TraceBadgeLook> badges(AppLanguage language) const;
};

[[nodiscard]] std::string_view categoryIcon(ToolCategory category);
[[nodiscard]] Color categoryTint(ToolCategory category);
// "trace.category." + the raw value.
[[nodiscard]] std::string categoryNameKey(ToolCategory category);

// Consecutive rows of at most `size` items, in order; a size of 0 gives none.
template <class T>
[[nodiscard]] std::vector<std::vector<T>> chunked(std::span<const T> items, std::size_t size) {
    std::vector<std::vector<T>> rows;
    if (size == 0) return rows;
    for (std::size_t i = 0; i < items.size(); i += size) {
        const std::size_t end = i + size < items.size() ? i + size : items.size();
        rows.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return rows;
}

// "250 ms", "12 s", "62 min 5 s"; "" for a negative (but not −0) or
// non-finite value. Values beyond a 64-bit count of milliseconds are shown
// at that count's limit.
[[nodiscard]] std::string formatTraceDuration(double seconds);

// Blue while the call runs, green when it succeeded, red when it failed.
[[nodiscard]] Color traceStatusColor(const ToolEvent& event);

}  // namespace orvane
