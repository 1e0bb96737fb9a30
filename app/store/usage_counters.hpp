// The local usage counters, kept in the settings: starts and the first
// start, counted feature uses, the peaks of projects, sessions and panes,
// the run time of closed sessions per kind and the time the program was in
// front. Nothing here talks to the network; the daily ping reads a snapshot.
// Counters only grow; a stored object of another shape reads as empty and
// the next write replaces it.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"
#include "core/shell/usage_counters.hpp"

namespace orvane {

class SettingsStore;

struct UsageCountersOptions {
    std::function<Date()> now;        // the system clock when empty
    std::function<bool()> isActive;   // the application's state when empty
};

class UsageCounters : public QObject {
    Q_OBJECT
public:
    static constexpr const char* firstLaunchKey = "usage.firstLaunch";
    static constexpr const char* launchesKey = "usage.launches";
    static constexpr const char* featuresKey = "usage.features";
    static constexpr const char* peaksKey = "usage.peaks";
    static constexpr const char* sessionSecondsKey = "usage.sessionSeconds";
    static constexpr const char* activeSecondsKey = "usage.activeSeconds";

    explicit UsageCounters(SettingsStore& settings, UsageCountersOptions options = {}, QObject* parent = nullptr);

    // Once per process: stamps the first start, counts this one, and follows
    // the application's activation and its end.
    void startUsageTracking();

    void recordFeatureUse(std::string_view name);
    void recordSessionSeconds(SessionKind kind, Date startedAt);
    void recordPeaks(std::int64_t projects, std::int64_t sessions, std::int64_t panes);

    // The application came to the front: a stretch of active time begins.
    void becameActive();
    // Adds the running stretch to the active time; a new one begins now when
    // the application is still in front.
    void flushActiveTime();
    // All counters, the running stretch included.
    [[nodiscard]] UsageSnapshot usageSnapshot();

    // "usage.firstLaunch" in seconds since 1970, 0 when never written.
    [[nodiscard]] double firstLaunch() const;

private:
    [[nodiscard]] Date now() const;
    [[nodiscard]] bool isActive() const;

    SettingsStore& settings_;
    UsageCountersOptions options_;
    bool started_ = false;
    std::optional<Date> activeSince_;
};

}  // namespace orvane
