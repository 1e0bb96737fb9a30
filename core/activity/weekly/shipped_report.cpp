/*
 * Derives the figures a weekly report does not store, computing them from its fields on each call.
 */
#include "core/activity/weekly/shipped_report.hpp"

#include <algorithm>
#include <numeric>

namespace orvane {

std::int64_t ShippedReport::activeDaysInWeek() const {
    return std::count_if(dailySeconds.begin(), dailySeconds.end(), [](double s) { return s >= 60.0; });
}

bool ShippedReport::hasActivity() const { return agentSeconds >= 60.0 || git.commits > 0; }

double ShippedReport::savedSeconds() const { return std::max(0.0, agentSeconds - wallClockSeconds); }

bool ShippedReport::savedTimeIsMeaningful() const {
    // The first test also keeps the division away from zero. Two agent hours within one wall-clock
    // hour pass: 3600 s saved, ratio 2.
    return wallClockSeconds > 600 && savedSeconds() >= 3600 && agentSeconds / wallClockSeconds >= 1.2;
}

std::optional<std::int64_t> ShippedReport::bestDay() const {
    const auto best = std::max_element(dailySeconds.begin(), dailySeconds.end());
    const double m = *best;
    if (!(m >= 1800)) return std::nullopt;
    const std::int64_t active = activeDaysInWeek();
    if (active >= 2) {
        // The best day must stand out against the mean of the other active days.
        const double others = std::accumulate(dailySeconds.begin(), dailySeconds.end(), 0.0) - m;
        // With 7200 s on the best day and 3600 s on each of two others, 1.5 × 7200 / 2 = 5400 is
        // within 7200, so the day stands out.
        if (!(1.5 * others / static_cast<double>(active - 1) <= m)) return std::nullopt;
    }
    // max_element returns the first maximum, so a tie goes to the earlier day.
    return best - dailySeconds.begin();
}

}  // namespace orvane
