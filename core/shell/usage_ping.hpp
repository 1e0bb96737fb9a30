// The daily usage ping's rules: what grew since the last accepted ping, the
// UTC day it counts against, and the one JSON object it sends. The machine
// facts (kernel release, /proc/cpuinfo) arrive here as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/time.hpp"
#include "core/shell/usage_counters.hpp"

namespace orvane {

// Each key of current whose value exceeds sent's (0 when absent), with the
// difference; keys only in sent are ignored.
[[nodiscard]] UsageCounts countDeltas(const UsageCounts& current, const UsageCounts& sent);
// The same in whole seconds, truncated, kept only from one second up.
[[nodiscard]] UsageCounts secondsDeltas(const UsageSeconds& current, const UsageSeconds& sent);

// The Gregorian day of the moment in UTC, "yyyy-MM-dd".
[[nodiscard]] std::string pingDay(Date now);

// On unless the stored value is the Boolean false.
[[nodiscard]] constexpr bool telemetryEnabled(std::optional<bool> stored) { return stored.value_or(true); }

// This week's agent hours to two decimals; none when unknown or not above 0
// (tested before rounding, so 0.004 is sent as 0).
[[nodiscard]] std::optional<double> pingAgentHours(std::optional<double> hours);

// The first "model name" of /proc/cpuinfo with every "Apple " removed;
// empty when there is none.
[[nodiscard]] std::string cpuBrandFromCpuinfo(std::string_view cpuinfo);
// The kernel's major.minor from uname's release ("6.1.0-18-amd64" → "6.1");
// what there is of it when it has no minor.
[[nodiscard]] std::string osVersionFromRelease(std::string_view release);

// What the last accepted ping reported.
struct PingBaseline {
    std::optional<std::string> lastDay;
    UsageCounts sentCounts;
    UsageSeconds sentSessionSeconds;
    UsageCounts sentFeatures;
    double sentActive = 0;
    std::int64_t sentLaunches = 0;
};

struct PingReport {
    std::string fp;
    std::string version;
    std::string os;
    std::string locale;
    UsageCounts counts;  // sessions started per kind, as the store keeps them
    UsageSnapshot snapshot;
    std::int64_t projects = 0;
    std::string cpu;
    std::int64_t cores = 0;
    double installedAt = 0;  // "usage.firstLaunch"; 0 when never written
    std::optional<double> agentHours;
};

// The compact JSON body: exactly the ping's members, the counters as
// growth since the baseline, the peaks in full. Invalid UTF-8 is replaced.
[[nodiscard]] std::string pingBody(const PingReport& report, const PingBaseline& baseline);

}  // namespace orvane
