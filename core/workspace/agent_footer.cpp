/*
 * Derives the texts, colours and positions of a pane's agent footer from plain values, keeping no
 * state between calls. Input that is not recognised, such as an effort level, a permission mode or
 * a time zone name, falls back to something that can still be shown. Only the resume time relies
 * on ICU, and it comes out empty when ICU offers no format for the locale.
 */
#include "core/workspace/agent_footer.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "core/model/theme.hpp"

namespace orvane {

std::string_view shortModelName(std::string_view modelID) {
    constexpr std::string_view prefix = "claude-";
    if (modelID.starts_with(prefix)) modelID.remove_prefix(prefix.size());
    return modelID;
}

bool isCurrentModelItem(std::string_view label, std::string_view item) {
    // The label "claude-opus-4-1" matches the item "opus" by the first test, and the label "opus"
    // matches the item "claude-opus-4-1" by the second.
    const std::string_view shortLabel = shortModelName(label);
    return shortLabel.find(shortModelName(item)) != std::string_view::npos ||
           item.find(shortLabel) != std::string_view::npos;
}

int levelIndex(std::string_view current, const std::vector<std::string>& levels) {
    const auto found = std::find(levels.begin(), levels.end(), current);
    // Four levels give 2; an empty list gives 0, which is then no valid index.
    if (found == levels.end()) return static_cast<int>(levels.size() / 2);
    return static_cast<int>(found - levels.begin());
}

PermissionStyle permissionStyle(std::string_view mode) {
    struct Row {
        std::string_view mode, label, symbol;
        Color tint;
    };
    static constexpr std::array<Row, 6> rows{{
        {"default", "manual", "shield", Theme::textSecondary},
        {"acceptEdits", "edits", "pencil", Theme::gold},
        {"plan", "plan", "map", Theme::accent},
        {"bypassPermissions", "bypass", "bolt.shield", Theme::amber},
        {"auto", "auto", "sparkles", Theme::textSecondary},
        {"dontAsk", "don't ask", "shield.slash", Theme::amber},
    }};
    // The match is exact, case included; a mode without a row falls through to the plain style
    // below.
    for (const auto& row : rows) {
        if (row.mode == mode) return {std::string(row.label), std::string(row.symbol), row.tint};
    }
    return {std::string(mode), "shield", Theme::textSecondary};
}

ContextGauge contextGauge(long long used, long long usableLimit) {
    const double ratio = static_cast<double>(used) / static_cast<double>(std::max(usableLimit, 1LL));
    ContextGauge gauge;
    // The bar needs the clamped share, while the colour below is chosen from the raw ratio.
    gauge.fraction = std::clamp(ratio, 0.0, 1.0);
    // Truncation keeps the text from running ahead: 1999 of 2000 shows 99, not 100.
    gauge.percent = static_cast<int>(gauge.fraction * 100);
    if (ratio > 1.0) {
        gauge.colour = Theme::red;
    } else if (ratio < 0.6) {
        // The bounds belong to the higher level: exactly 0.6 is amber and exactly 0.85 is red.
        gauge.colour = Theme::green;
    } else if (ratio < 0.85) {
        gauge.colour = Theme::amber;
    } else {
        gauge.colour = Theme::red;
    }
    return gauge;
}

std::string formatTokens(long long tokens) {
    // Thousands are cut by integer division, so 999999 gives "999k"; millions are rounded to one
    // decimal, so 1999999 gives "2.0M".
    if (tokens < 1'000'000) return std::to_string(tokens / 1000) + "k";
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1fM", static_cast<double>(tokens) / 1'000'000.0);
    return text.data();
}

std::string formatResumeTime(Date at, const TimeZone& zone, AppLanguage language) {
    const icu::Locale locale(std::string(localeIdentifier(language)).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!format) return {};
    const std::string& id = zone.identifier();
    icu::TimeZone* icuZone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id));
    // ICU answers an id it does not know with its unknown zone rather than null, hence the
    // comparison.
    if (*icuZone == icu::TimeZone::getUnknown()) {
        // A fixed offset made here has a private name ICU cannot look up.
        delete icuZone;
        // ICU takes the offset in milliseconds. The offset at this one moment is enough, as the
        // format is used for nothing else.
        icuZone = new icu::SimpleTimeZone(zone.offsetSeconds(at) * 1000, icu::UnicodeString::fromUTF8(id));
    }
    // The format owns the zone from here on, so it must not be deleted separately.
    format->adoptTimeZone(icuZone);
    icu::UnicodeString text;
    // ICU dates count milliseconds since 1970, hence the factor.
    format->format(secondsSince1970(at) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace orvane
