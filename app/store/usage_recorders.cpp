/*
 * Passes each count on to the one UsageCounters object held in `current`, or drops it while that
 * is null. The pointer does not own the object, so setCounters(nullptr) has to come before the
 * counters are destroyed.
 */
#include "app/store/usage_recorders.hpp"

#include "app/store/usage_counters.hpp"

namespace orvane::UsageRecorders {
namespace {

// Main thread only, like every caller.
UsageCounters* current = nullptr;

}  // namespace

void recordFeatureUse(std::string_view feature) {
    if (current != nullptr) current->recordFeatureUse(feature);
}
void recordSessionSeconds(SessionKind kind, Date startedAt) {
    if (current != nullptr) current->recordSessionSeconds(kind, startedAt);
}
void recordPeaks(std::int64_t projects, std::int64_t sessions, std::int64_t panes) {
    if (current != nullptr) current->recordPeaks(projects, sessions, panes);
}

void setCounters(UsageCounters* counters) { current = counters; }
UsageCounters* counters() { return current; }

}  // namespace orvane::UsageRecorders
