// The story a share card and a social post tell of one week: a headline
// (kicker, big figure, label, proof line), four stats, badges for the streak
// and the personal best, up to three moments, and the long and short post
// texts. A plain value made from the report on demand; every text is looked
// up in the language given when asked for, so it follows a change of
// language, and times are written in the zone given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/color.hpp"

namespace orvane {

enum class ShippedCardFormat { landscape, portrait };

inline constexpr std::array<ShippedCardFormat, 2> kShippedCardFormatAllCases = {ShippedCardFormat::landscape,
                                                                                 ShippedCardFormat::portrait};

[[nodiscard]] std::string_view rawValue(ShippedCardFormat format);

template <>
std::optional<ShippedCardFormat> fromRawValue<ShippedCardFormat>(std::string_view raw);

[[nodiscard]] std::string cardFormatTitle(ShippedCardFormat format, AppLanguage language);

struct ShippedStory {
    struct Badge {
        std::string icon;
        std::string text;
        Color tint;
        bool operator==(const Badge&) const = default;
    };
    struct Moment {
        std::string icon;
        std::string text;
        bool operator==(const Moment&) const = default;
    };
    struct Stat {
        std::string value;
        std::string label;
        bool operator==(const Stat&) const = default;
    };

    ShippedReport report;
    std::int64_t streak = 0;
    bool personalBest = false;

    // A week whose parallel agents gave back enough time leads with that
    // time; any other leads with the agent time.
    [[nodiscard]] bool leadsWithSavedTime() const;

    [[nodiscard]] std::string kicker(AppLanguage language) const;
    [[nodiscard]] std::string heroValue(AppLanguage language) const;
    [[nodiscard]] std::string heroLabel(AppLanguage language) const;
    [[nodiscard]] std::optional<std::string> proofLine(AppLanguage language) const;
    [[nodiscard]] std::array<Stat, 4> stats(AppLanguage language) const;
    [[nodiscard]] std::vector<Badge> badges(AppLanguage language) const;
    [[nodiscard]] std::vector<Moment> moments(AppLanguage language, const TimeZone& zone) const;
    [[nodiscard]] std::string linkedInPost(AppLanguage language, const TimeZone& zone) const;
    [[nodiscard]] std::string xPost(AppLanguage language) const;
};

}  // namespace orvane
