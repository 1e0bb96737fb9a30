// One calendar week of agent activity, as the report screen and the share
// cards show it. Built by ShippedWeek::build; `git` is filled by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/activity/weekly/shipped_git.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct ShippedProjectSlice {
    std::string cwd;
    double seconds = 0;
    std::set<std::string> kinds;

    bool operator==(const ShippedProjectSlice&) const = default;
};

struct ShippedReport {
    ShippedReport() = default;
    explicit ShippedReport(Date start) : weekStart(start) {}

    Date weekStart{};
    // Summed over transcripts, so parallel agents count several times.
    double agentSeconds = 0;
    std::map<std::string, double> secondsByKind;
    // The union of all intervals of the week.
    double wallClockSeconds = 0;
    // Intervals of at least 60 s running at one moment.
    std::int64_t maxConcurrency = 0;
    // When maxConcurrency was first reached; only when it is 2 or more.
    std::optional<double> peakConcurrencyAt;
    double longestSessionSeconds = 0;
    std::int64_t sessions = 0;
    std::int64_t prompts = 0;
    std::int64_t toolCalls = 0;
    std::int64_t outputTokens = 0;
    // Row 0 is the local day holding weekStart; columns are local hours.
    std::array<std::array<double, 24>, 7> heatmap{};
    std::array<double, 7> dailySeconds{};
    // Most time first.
    std::vector<ShippedProjectSlice> projects;
    ShippedGitStats git;

    // Days with at least 60 s.
    [[nodiscard]] std::int64_t activeDaysInWeek() const;
    [[nodiscard]] bool hasActivity() const;
    [[nodiscard]] double savedSeconds() const;
    [[nodiscard]] bool savedTimeIsMeaningful() const;
    // The day (0–6) that stands out, if one does.
    [[nodiscard]] std::optional<std::int64_t> bestDay() const;

    bool operator==(const ShippedReport&) const = default;
};

}  // namespace orvane
