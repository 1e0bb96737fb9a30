/*
 * Decides from plain values and keeps no state. versionParts is the one parser behind feedVersion,
 * isVersionText and isNewerVersion, so a text that one of them refuses as a version is refused by
 * the others too. whatsNewStep comes first at a start, and probeVerdict is for the answer when
 * that step was a probe.
 */
#include "core/shell/update_rules.hpp"

#include <cstdint>
#include <vector>

#include "core/foundation/json.hpp"

namespace orvane::UpdateRules {
namespace {

// "1.4.0" → {1, 4, 0}; none unless it starts with a number and every part
// up to a "-" or "+" suffix is one.
std::optional<std::vector<std::int64_t>> versionParts(std::string_view v) {
    // A version goes into an address: nothing but these characters.
    if (v.size() > 64) return std::nullopt;
    for (char c : v) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                             c == '-' || c == '+';
        if (!allowed) return std::nullopt;
    }
    // The suffix is cut before splitting at dots, so "1.4.0-rc.1" gives {1, 4, 0} and the dot in
    // "rc.1" is not seen.
    const auto suffix = v.find_first_of("-+");
    if (suffix != std::string_view::npos) v = v.substr(0, suffix);
    if (v.empty()) return std::nullopt;
    std::vector<std::int64_t> parts;
    while (true) {
        const auto dot = v.find('.');
        const std::string_view part = v.substr(0, dot);
        // An empty part refuses "1..4" and "1.4.". At nine digits a part is at most 999,999,999,
        // so n cannot overflow.
        if (part.empty() || part.size() > 9) return std::nullopt;
        std::int64_t n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        parts.push_back(n);
        if (dot == std::string_view::npos) break;
        v = v.substr(dot + 1);
    }
    return parts;
}

}  // namespace

WhatsNewStep whatsNewStep(const std::optional<std::string>& lastSeen, std::string_view current, bool hasFeed) {
    if (!lastSeen) return WhatsNewStep::storeCurrent;
    if (*lastSeen == current || !hasFeed) return WhatsNewStep::nothing;
    return WhatsNewStep::probe;
}

ProbeVerdict probeVerdict(std::optional<int> status) {
    if (!status) return ProbeVerdict::askLater;
    if (*status == 200) return ProbeVerdict::offer;
    // These answers may change by themselves, so the version stays unseen. Any other status but
    // 200, such as 404 or a redirect, settles the question.
    if (*status == 429 || (*status >= 500 && *status <= 599)) return ProbeVerdict::askLater;
    return ProbeVerdict::markSeen;
}

std::optional<std::string> feedVersion(std::string_view body) {
    json::Parser parser;
    const auto root = parser.parse(body);
    if (!root) return std::nullopt;
    const auto object = json::asObject(*root);
    if (!object) return std::nullopt;
    const auto version = json::string(*object, "version");
    if (!version || !versionParts(*version)) return std::nullopt;
    return std::string(*version);
}

bool isVersionText(std::string_view v) { return versionParts(v).has_value(); }

bool isNewerVersion(std::string_view candidate, std::string_view current) {
    const auto a = versionParts(candidate);
    const auto b = versionParts(current);
    if (!a || !b) return false;
    const std::size_t n = std::max(a->size(), b->size());
    for (std::size_t i = 0; i < n; ++i) {
        // The shorter version is filled up with zeros: "1.4" against "1.4.1" compares 0 with 1 in
        // the third round and is not newer. Suffixes take no part, so "1.5.0-rc.1" and "1.5.0"
        // count as equal.
        const std::int64_t x = i < a->size() ? (*a)[i] : 0;
        const std::int64_t y = i < b->size() ? (*b)[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace orvane::UpdateRules
