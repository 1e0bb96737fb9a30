/*
 * Builds the value the trace panel draws and the looks that go with it: badges, icons, tints and
 * duration texts. TracePanelModel::make derives all fields from one event list, and badges later
 * reads only the summary stored there. Lists are cut to their limits, while the totals beside them
 * are taken from the uncut data, which lets the model tell how much is hidden.
 */
#include "core/activity/trace/trace_panel_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/activity/trace/sensitive_touches.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

TracePanelModel TracePanelModel::make(std::span<const ToolEvent> events, const std::optional<std::string>& relativeTo) {
    TracePanelModel model;
    model.summary = ToolTrace::summarize(events, 5);
    model.files = ToolTrace::filesTouched(events, relativeTo);
    if (model.files.size() > fileLimit) model.files.resize(fileLimit);
    std::vector<ToolEvent> sensitive = ToolTrace::sensitiveTouches(events);
    // Count and ids are taken before the list is cut, so hiddenAlerts works and isFlagged also
    // marks timeline rows whose alert is not listed. With 9 sensitive events, 6 are listed,
    // alertCount is 9 and hiddenAlerts gives 3.
    model.alertCount = static_cast<std::int64_t>(sensitive.size());
    for (const ToolEvent& event : sensitive) model.alertIDs.insert(event.id);
    if (sensitive.size() > alertLimit) sensitive.resize(alertLimit);
    model.alerts = std::move(sensitive);
    // The library hands the latest first; the timeline reads downwards in time.
    model.timeline = ToolTrace::recent(events, timelineLimit);
    std::reverse(model.timeline.begin(), model.timeline.end());
    model.totalEvents = static_cast<std::int64_t>(events.size());
    return model;
}

std::vector<TraceBadgeLook> TracePanelModel::badges(AppLanguage language) const {
    std::vector<TraceBadgeLook> out;
    for (ToolCategory category : allToolCategories) {
        const std::int64_t n = summary.count(category);
        if (n < 1) continue;
        out.push_back({std::string(rawValue(category)), std::string(categoryIcon(category)), categoryTint(category),
                       std::to_string(n) + " " + L10n::t(language, categoryNameKey(category))});
    }
    // Applies the rule of the category loop to the remaining counts: below 1 there is no badge.
    // Here the text comes from a plural form, so the number is handed to L10n and not put in
    // front.
    const auto counted = [&](std::int64_t n, const char* key, const char* icon, Color tint, std::string_view textKey) {
        if (n < 1) return;
        out.push_back({key, icon, tint, L10n::plural(language, textKey, n)});
    };
    counted(summary.failures, "failures", "xmark.octagon.fill", Theme::red, "trace.summary.failures");
    counted(summary.running, "running", "hourglass", Theme::blue, "trace.summary.running");
    counted(summary.subagents, "subagents", "person.2.fill", Theme::accent, "trace.summary.subagents");
    counted(summary.distinctFiles, "files", "folder", Theme::textSecondary, "trace.summary.files");
    return out;
}

std::string_view categoryIcon(ToolCategory category) {
    switch (category) {
    case ToolCategory::read: return "doc.text";
    case ToolCategory::edit: return "pencil";
    case ToolCategory::write: return "square.and.pencil";
    case ToolCategory::execute: return "terminal";
    case ToolCategory::search: return "magnifyingglass";
    case ToolCategory::web: return "globe";
    case ToolCategory::task: return "person.2";
    case ToolCategory::todo: return "checklist";
    case ToolCategory::other: break;
    }
    // Serves other and also a value outside the enumerators.
    return "wrench.and.screwdriver";
}

Color categoryTint(ToolCategory category) {
    switch (category) {
    case ToolCategory::edit:
    case ToolCategory::write: return Theme::amber;
    case ToolCategory::execute:
    case ToolCategory::web: return Theme::blue;
    case ToolCategory::task: return Theme::accent;
    default: return Theme::textSecondary;
    }
}

std::string categoryNameKey(ToolCategory category) { return "trace.category." + std::string(rawValue(category)); }

std::string formatTraceDuration(double seconds) {
    // Infinity and NaN have to be stopped here, because converting them to an integer below would
    // be undefined.
    if (!std::isfinite(seconds) || (seconds < 0 && seconds != 0)) return {};
    // Rounding half away from zero, clamped so a huge value cannot overflow.
    const auto whole = [](double value) -> std::int64_t {
        const double r = std::round(value);
        constexpr double limit = 9.2e18;
        // The limit lies just under the largest 64-bit value, about 9.22e18, since casting a
        // larger double is undefined. No lower bound is needed, as negative values have already
        // returned.
        return r >= limit ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(r);
    };
    if (seconds < 1) return std::to_string(whole(seconds * 1000)) + " ms";
    if (seconds < 60) return std::to_string(whole(seconds)) + " s";
    // Rounding to whole seconds before the split keeps the seconds part below 60: 119.6 becomes
    // 120 and reads "2 min 0 s", not "1 min 60 s".
    const std::int64_t r = whole(seconds);
    return std::to_string(r / 60) + " min " + std::to_string(r % 60) + " s";
}

Color traceStatusColor(const ToolEvent& event) {
    // An empty result means the call is still running, and it must be ruled out before the value
    // is read below.
    if (!event.succeeded) return Theme::blue;
    return *event.succeeded ? Theme::green : Theme::red;
}

}  // namespace orvane
