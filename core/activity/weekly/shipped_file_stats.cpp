/*
 * Totals the activity time of one transcript's record and converts the record to and from JSON.
 * Reading is strict about the required keys and about every interval entry being an array of
 * numbers, since one wrong type rejects the whole record.
 */
#include "core/activity/weekly/shipped_file_stats.hpp"

#include "core/foundation/json.hpp"

namespace orvane {

double ShippedFileStats::totalSeconds() const {
    double total = 0;
    for (const auto& i : intervals) total += i[1] - i[0];
    return total;
}

nlohmann::json ShippedFileStats::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = kind;
    // The key is left out, not written as null, when no folder is known.
    if (cwd) out["cwd"] = *cwd;
    out["prompts"] = prompts;
    out["toolCalls"] = toolCalls;
    out["outputTokens"] = outputTokens;
    nlohmann::json list = nlohmann::json::array();
    // Two numbers in braces become a nested JSON array, so each interval is stored as [start,
    // end].
    for (const auto& i : intervals) list.push_back({i[0], i[1]});
    out["intervals"] = std::move(list);
    return out;
}

std::optional<ShippedFileStats> ShippedFileStats::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto kind = json::string(*o, "kind");
    auto prompts = json::integer(*o, "prompts");
    auto toolCalls = json::integer(*o, "toolCalls");
    auto outputTokens = json::integer(*o, "outputTokens");
    auto intervals = json::array(*o, "intervals");
    if (!kind || !prompts || !toolCalls || !outputTokens || !intervals) return std::nullopt;

    ShippedFileStats out;
    out.kind = std::string(*kind);
    if (!json::readOptional(*o, "cwd", out.cwd, json::asString)) return std::nullopt;
    out.prompts = *prompts;
    out.toolCalls = *toolCalls;
    out.outputTokens = *outputTokens;
    for (auto e : *intervals) {
        auto pair = json::asArray(e);
        if (!pair) return std::nullopt;
        ActivityInterval interval{};
        std::size_t n = 0;
        for (auto v : *pair) {
            auto d = json::asNumber(v);
            if (!d) return std::nullopt;
            // Numbers past the second are checked but not stored: [10, 20, 30] gives {10, 20},
            // [10] is dropped below, and [10, "x"] rejects the record.
            if (n < 2) interval[n] = *d;
            ++n;
        }
        if (n >= 2) out.intervals.push_back(interval);
    }
    return out;
}

}  // namespace orvane
