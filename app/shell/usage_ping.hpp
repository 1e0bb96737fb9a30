// The daily usage ping: at most one accepted POST a UTC day to the product
// site's /api/ping, with the growth of the usage counters since the last
// accepted one. Tried at the window's first show and at each activation
// until one is accepted that day; a failed one is simply sent again later,
// with more in it. "telemetry.enabled" false stops it at once; with no site
// address nothing is sent. "fp" is a random id made once, never derived
// from the machine.
#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/foundation/time.hpp"
#include "core/shell/usage_counters.hpp"

class QNetworkAccessManager;

namespace orvane {

class SettingsStore;
class UsageCounters;

// The facts of this machine the ping reports.
struct PingMachine {
    std::string os;      // the kernel's major.minor
    std::string cpu;     // the first "model name" of /proc/cpuinfo
    std::int64_t cores = 0;
    std::string locale;  // the process locale ("de_DE")
};
[[nodiscard]] PingMachine readPingMachine();

struct UsagePingSources {
    std::function<UsageCounts()> sessionCounts;           // the store's sessions started per kind
    std::function<std::int64_t()> projectCount;
    std::function<std::optional<double>()> agentHours;    // this week's, when the report knows
};

struct UsagePingOptions {
    std::function<Date()> now;          // the system clock when empty
    QString defaultSite;                // empty: the build's product site
    std::function<PingMachine()> machine;  // readPingMachine when empty
    std::chrono::milliseconds timeLimit{15000};
};

class UsagePing : public QObject {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "telemetry.enabled";
    static constexpr const char* endpointKey = "telemetry.endpoint";
    static constexpr const char* installIDKey = "telemetry.installID";
    static constexpr const char* lastDayKey = "telemetry.lastDay";

    UsagePing(SettingsStore& settings, UsageCounters& counters, UsagePingSources sources,
              UsagePingOptions options = {}, QObject* parent = nullptr);

    // Once per process: a ping now and at each activation of the application.
    void startTelemetry();
    // One ping when it is on, today's was not accepted and none is under way.
    void sendPingIfDue();

    // The ping address; empty when no site is set.
    [[nodiscard]] QUrl address() const;
    [[nodiscard]] bool inFlight() const { return inFlight_; }

signals:
    // An answer came or the request ended; accepted with a 200.
    void pingEnded(bool accepted);

private:
    [[nodiscard]] std::string installID();

    SettingsStore& settings_;
    UsageCounters& counters_;
    UsagePingSources sources_;
    UsagePingOptions options_;
    QNetworkAccessManager* network_;
    std::optional<PingMachine> machine_;
    bool started_ = false;
    bool inFlight_ = false;
};

}  // namespace orvane
