/*
 * Maps persona values to their raw names and back, and picks the persona of a weekly report. The
 * choice is a chain of tests where the first match wins, so the order of the tests is part of the
 * result.
 */
#include "core/activity/weekly/shipped_persona.hpp"

#include <algorithm>

namespace orvane {

std::string_view rawValue(ShippedPersona persona) {
    switch (persona) {
        case ShippedPersona::conductor: return "conductor";
        case ShippedPersona::marathon: return "marathon";
        case ShippedPersona::nightOwl: return "nightOwl";
        case ShippedPersona::earlyBird: return "earlyBird";
        case ShippedPersona::weekender: return "weekender";
        case ShippedPersona::steady: return "steady";
        case ShippedPersona::shipper: return "shipper";
    }
    return "shipper";
}

template <>
std::optional<ShippedPersona> fromRawValue<ShippedPersona>(std::string_view raw) {
    // The search goes through rawValue, so the names are spelled in one place; a persona missing
    // from the array could not be read back.
    for (ShippedPersona p : kShippedPersonaAllCases)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

namespace ShippedWeek {

std::optional<ShippedPersona> persona(const ShippedReport& report) {
    const double a = report.agentSeconds;
    // Passing needs a minute of activity, or less if there is a commit: 30 s with one commit is
    // enough. Both branches guarantee a > 0, which the divisions below depend on.
    if (!(a >= 60 || (a > 0 && report.git.commits >= 1))) return std::nullopt;

    std::array<double, 24> hours{};
    for (const auto& row : report.heatmap)
        for (std::size_t h = 0; h < 24; ++h) hours[h] += row[h];
    auto sum = [&](std::initializer_list<std::size_t> hs) {
        double s = 0;
        for (auto h : hs) s += hours[h];
        return s;
    };
    const auto& daily = report.dailySeconds;

    if (report.maxConcurrency > 2) return ShippedPersona::conductor;
    // 21600 s is six hours within a single day.
    if (std::any_of(daily.begin(), daily.end(), [](double s) { return s >= 21600; })) return ShippedPersona::marathon;
    if (sum({22, 23, 0, 1, 2, 3, 4, 5}) / a >= 0.35) return ShippedPersona::nightOwl;
    // Hour 5 counts for the night and the morning both.
    if (sum({5, 6, 7, 8}) / a >= 0.35) return ShippedPersona::earlyBird;
    // Indices 5 and 6 are the sixth and seventh days counted from the week's start, so they are
    // the weekend when the week begins on a Monday.
    if ((daily[5] + daily[6]) / a >= 0.4) return ShippedPersona::weekender;
    if (report.activeDaysInWeek() >= 6) return ShippedPersona::steady;
    return ShippedPersona::shipper;
}

}  // namespace ShippedWeek
}  // namespace orvane
