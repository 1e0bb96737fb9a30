/*
 * Pure rules for counting: a fixed list of names, maxima that only rise, and durations held
 * between open bounds. Nothing is stored here; callers keep what is returned.
 */
#include "core/shell/usage_counters.hpp"

#include <array>
#include <utility>

namespace orvane {
namespace {

// The size must match the list. Fewer names would leave empty entries at the end, and
// isCountedFeature would then accept an empty name.
constexpr std::array<std::string_view, 13> kCountedFeatures = {
    "settings", "tour",    "launcher", "palette", "radar", "config",       "quotas",
    "servers",  "shipped", "split",    "project_add",    "session_close", "notification",
};

std::optional<double> within(double elapsed, double bound) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. Both
    // ends are excluded: exactly 14,400 active seconds adds nothing.
    if (!(elapsed > 0 && elapsed < bound)) return std::nullopt;
    return elapsed;
}

}  // namespace

bool isCountedFeature(std::string_view name) {
    for (std::string_view counted : kCountedFeatures) {
        if (counted == name) return true;
    }
    return false;
}

UsageCounts raisedPeaks(UsageCounts peaks, std::int64_t projects, std::int64_t sessions, std::int64_t panes) {
    const std::pair<const char*, std::int64_t> values[] = {{"projects", projects}, {"sessions", sessions}, {"panes", panes}};
    for (const auto& [key, value] : values) {
        const auto found = peaks.find(key);
        if (found != peaks.end()) {
            if (value > found->second) found->second = value;
        } else if (value > 0) {
            peaks.emplace(key, value);
        }
    }
    return peaks;
}

std::optional<double> activeSecondsToAdd(double elapsed) { return within(elapsed, kLongestActiveStretch); }
std::optional<double> sessionSecondsToAdd(double elapsed) { return within(elapsed, kLongestSessionRun); }

}  // namespace orvane
