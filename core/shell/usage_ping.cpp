/*
 * Builds the ping's JSON body from a report and the baseline of what was sent before. Counters go
 * out as differences, so the baseline may move forward only once a ping is accepted; moved
 * earlier, the growth in between would be lost. The other functions prepare single values: the
 * day, the agent hours, and the processor and system names cut from text. Odd numbers are clamped
 * or left out rather than reported as errors.
 */
#include "core/shell/usage_ping.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Whole seconds toward zero, held inside int64.
std::int64_t wholeSeconds(double d) {
    if (!std::isfinite(d)) return 0;
    // The limit lies just below 2^63, about 9.223e18. Converting a double outside the int64 range
    // is undefined, so such values are caught before the cast.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Starting from an object makes empty counts come out as {}; a default json value would be written
// as null.
nlohmann::json objectOf(const UsageCounts& counts) {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& [key, value] : counts) o[key] = value;
    return o;
}

}  // namespace

UsageCounts countDeltas(const UsageCounts& current, const UsageCounts& sent) {
    UsageCounts deltas;
    for (const auto& [key, value] : current) {
        const auto found = sent.find(key);
        // A counter that fell below its sent value, say 3 after 5, gives -2 and is left out. The
        // saturating subtraction keeps extreme values from overflowing.
        const std::int64_t d = saturatingSub(value, found != sent.end() ? found->second : 0);
        if (d > 0) deltas.emplace(key, d);
    }
    return deltas;
}

UsageCounts secondsDeltas(const UsageSeconds& current, const UsageSeconds& sent) {
    UsageCounts deltas;
    for (const auto& [key, value] : current) {
        const auto found = sent.find(key);
        // The fractions are subtracted before truncating. From 10.9 to 11.1 is 0.2, so nothing is
        // sent; truncating each side first would claim a full second.
        const std::int64_t d = wholeSeconds(value - (found != sent.end() ? found->second : 0.0));
        if (d >= 1) deltas.emplace(key, d);
    }
    return deltas;
}

std::string pingDay(Date now) {
    const double seconds = secondsSince1970(now);
    // floor, not a cast, keeps moments before 1970 on the right day: -1 second is day -1,
    // 1969-12-31, where a cast would give day 0.
    const auto days = static_cast<std::int64_t>(std::floor(seconds / 86'400.0));
    const CivilDate date = civilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.year), date.month, date.day);
    return text;
}

std::optional<double> pingAgentHours(std::optional<double> hours) {
    if (!hours || !std::isfinite(*hours) || !(*hours > 0)) return std::nullopt;
    return std::round(*hours * 100.0) / 100.0;
}

std::string cpuBrandFromCpuinfo(std::string_view cpuinfo) {
    while (!cpuinfo.empty()) {
        const auto end = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, end);
        // The rest is advanced before the test below can continue; otherwise a line that does not
        // match would be read forever. A last line without a newline leaves it empty and ends the
        // loop.
        cpuinfo = end == std::string_view::npos ? std::string_view() : cpuinfo.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "model name") continue;
        std::string brand = text::repairUtf8(trimmed(line.substr(colon + 1)));
        // The search resumes where the text was removed, so two in a row both go.
        for (auto at = brand.find("Apple "); at != std::string::npos; at = brand.find("Apple ", at)) {
            brand.erase(at, 6);
        }
        return brand;
    }
    return {};
}

std::string osVersionFromRelease(std::string_view release) {
    std::string version;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 2) {
        const std::size_t start = i;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') ++i;
        if (i == start) break;
        // The dot is added only once a second number has been read, so "6." and "6.x" both give
        // "6".
        if (parts == 1) version += '.';
        version.append(release.substr(start, i - start));
        ++parts;
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    return version;
}

std::string pingBody(const PingReport& report, const PingBaseline& baseline) {
    const UsageSnapshot& snap = report.snapshot;
    nlohmann::json body = nlohmann::json::object();
    body["fp"] = report.fp;
    body["v"] = report.version;
    body["os"] = report.os;
    body["locale"] = report.locale;
    body["sessions"] = objectOf(countDeltas(report.counts, baseline.sentCounts));
    body["sessionSec"] = objectOf(secondsDeltas(snap.sessionSeconds, baseline.sentSessionSeconds));
    body["features"] = objectOf(countDeltas(snap.features, baseline.sentFeatures));
    // A total below the baseline would come out negative; it is sent as 0.
    body["activeSec"] = std::max<std::int64_t>(0, wholeSeconds(snap.activeSeconds - baseline.sentActive));
    body["launches"] = std::max<std::int64_t>(0, saturatingSub(snap.launches, baseline.sentLaunches));
    body["peaks"] = objectOf(snap.peaks);
    body["projects"] = report.projects;
    body["cpu"] = report.cpu;
    body["cores"] = report.cores;
    body["installedAt"] = wholeSeconds(report.installedAt);
    // Without a value the member is left out, not written as null.
    if (const auto hours = pingAgentHours(report.agentHours)) body["agentHours"] = *hours;
    return json::dump(body);
}

}  // namespace orvane
