// The rules of the local usage counters: which feature names count, how the
// peaks rise, and which durations are believable enough to add. The
// counters themselves (the settings they live in, the clock, the active
// state) are the application's; these only decide from values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using UsageCounts = std::map<std::string, std::int64_t>;
using UsageSeconds = std::map<std::string, double>;

// An active stretch of four hours or more is a machine left on, not use.
inline constexpr double kLongestActiveStretch = 14'400;
// A session reported as running 30 days is a clock that jumped.
inline constexpr double kLongestSessionRun = 2'592'000;

// What the counters hold, as the ping reads them.
struct UsageSnapshot {
    double activeSeconds = 0;
    UsageSeconds sessionSeconds;
    UsageCounts features;
    std::int64_t launches = 0;
    UsageCounts peaks;
    bool operator==(const UsageSnapshot&) const = default;
};

// One of the 13 names that are counted; the others callers pass are not.
[[nodiscard]] bool isCountedFeature(std::string_view name);

// The peaks with each of "projects", "sessions" and "panes" raised to the
// new value when it is greater; an absent key is added only above 0.
[[nodiscard]] UsageCounts raisedPeaks(UsageCounts peaks, std::int64_t projects, std::int64_t sessions,
                                      std::int64_t panes);

// The seconds to add for a stretch of this length, or none when it is
// outside (0, bound): a stretch too long is dropped, never cut down.
[[nodiscard]] std::optional<double> activeSecondsToAdd(double elapsed);
[[nodiscard]] std::optional<double> sessionSecondsToAdd(double elapsed);

}  // namespace orvane
