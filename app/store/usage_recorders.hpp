// The usage counters that the daily usage ping reports: feature uses, the run
// time of closed sessions per kind, and the highest numbers of projects,
// sessions and panes. The store calls these at the points where they count;
// they go to the process's counters, and to nothing until those are set.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"

namespace orvane {
class UsageCounters;
}

namespace orvane::UsageRecorders {

void recordFeatureUse(std::string_view feature);
void recordSessionSeconds(SessionKind kind, Date startedAt);
void recordPeaks(std::int64_t projects, std::int64_t sessions, std::int64_t panes);

// The counters the recorders write to (main thread; none to count nothing).
void setCounters(UsageCounters* counters);
[[nodiscard]] UsageCounters* counters();

}  // namespace orvane::UsageRecorders
