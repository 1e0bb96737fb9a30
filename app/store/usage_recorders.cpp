#include "app/store/usage_recorders.hpp"

namespace orvane::UsageRecorders {

// Nothing is counted until the usage counters exist.
void recordFeatureUse(std::string_view) {}
void recordSessionSeconds(SessionKind, Date) {}
void recordPeaks(std::int64_t, std::int64_t, std::int64_t) {}

}  // namespace orvane::UsageRecorders
