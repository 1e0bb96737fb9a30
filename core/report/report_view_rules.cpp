/*
 * Holds the arithmetic and choices behind the report's views as functions of their arguments. Path
 * helpers match a folder of work to a project or name it by its last component; width and colour
 * functions turn seconds and commit counts into sizes and shades, guarding against zero divisors
 * and values that are not finite. personaDescription borrows durationText from the formats so its
 * durations read like the others, and exportFileName derives a Sunday-based week number by day
 * arithmetic.
 */
#include "core/report/report_view_rules.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_formats.hpp"

namespace orvane {
namespace {

// A lone "/" is kept, so the root stays distinct from an empty path. The result points into the
// caller's text and must not outlive it.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::optional<std::size_t> ShippedView::matchingProject(std::string_view cwd, std::span<const Project> projects) {
    const std::string_view folder = withoutTrailingSlashes(cwd);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const std::string_view path = withoutTrailingSlashes(projects[i].path);
        // An empty path is a prefix of everything, so without this skip it would match every
        // absolute folder.
        if (path.empty()) continue;
        // For nested projects the order of `projects` decides, because the search stops at the
        // first hit. "/src/app" holds "/src/app/ui" but not "/src/apple", whose next character is
        // "l" instead of "/".
        if (folder == path) return i;
        // The root holds every folder; any other project needs a "/" after its path.
        if (path == "/" ? folder.starts_with('/')
                        : folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/') {
            return i;
        }
    }
    return std::nullopt;
}

std::string ShippedView::folderName(std::string_view cwd) {
    const std::string_view folder = withoutTrailingSlashes(cwd);
    const std::size_t slash = folder.rfind('/');
    // A name without a slash and the root itself are returned whole; "/a/b/" gives "b".
    if (slash == std::string_view::npos || folder.size() == 1) return std::string(folder);
    return std::string(folder.substr(slash + 1));
}

double ShippedView::projectBarWidth(double seconds, double trackWidth, double maxSeconds) {
    // A longest slice of one second or less is treated as one second, which avoids dividing by
    // zero. Otherwise 1800 s of 3600 on a track of 200 gives 100. There is no upper limit, so
    // `seconds` should not exceed `maxSeconds` if the bar is to stay in its track.
    const double width = maxSeconds > 1 ? seconds * trackWidth / maxSeconds : seconds * trackWidth;
    return std::max(std::isfinite(width) ? width : 0.0, kMinimumBarWidth);
}

double ShippedView::agentShareWidth(std::int64_t agentCommits, std::int64_t commits, double trackWidth) {
    if (commits < 1) return kMinimumBarWidth;
    // 3 of 4 commits on a track of 200 give 150. The clamp keeps the bar inside the track even if
    // the agents' count exceeds the total.
    const double share = std::clamp(static_cast<double>(agentCommits) / static_cast<double>(commits), 0.0, 1.0);
    return std::max(trackWidth * share, kMinimumBarWidth);
}

std::string ShippedView::personaDescription(ShippedPersona persona, const ShippedReport& report,
                                            AppLanguage language) {
    // The text key contains the persona's raw value, so changing a raw value means changing the
    // translation keys with it.
    const std::string key = "shipped.persona." + std::string(rawValue(persona)) + ".desc";
    switch (persona) {
        case ShippedPersona::conductor: return formatText(L10n::t(language, key), {report.maxConcurrency});
        case ShippedPersona::marathon: {
            // The result is dereferenced directly, so dailySeconds must hold at least one value.
            const double longest = *std::max_element(report.dailySeconds.begin(), report.dailySeconds.end());
            return formatText(L10n::t(language, key), {durationText(longest, localeIdentifier(language))});
        }
        default: return L10n::t(language, key);
    }
}

double ShippedCompareBar::youFraction(const ShippedReport& report) {
    if (!(report.agentSeconds > 0)) return 0;
    // 3600 s of wall clock against 9000 s of agent time gives 0.4.
    const double fraction = report.wallClockSeconds / report.agentSeconds;
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

double ShippedCompareBar::fillWidth(double fraction, double barWidth, double barHeight) {
    return std::max(fraction * barWidth, barHeight);
}

Color HeatmapGrid::cellColor(double seconds) {
    // The negated test also sends NaN to the empty shade.
    if (!(seconds >= 30)) return {1, 1, 1, 0.045};
    Color color = Theme::accent;
    // Opacity grows in a straight line from 0.16 to a ceiling of 0.88 at one hour; half an hour
    // gives 0.52.
    color.opacity = 0.16 + 0.72 * std::min(seconds / 3600.0, 1.0);
    return color;
}

std::string exportFileName(Date weekStart, ShippedCardFormat format, const TimeZone& zone) {
    const std::int64_t day = Calendar(zone).localDayNumber(weekStart);
    // Steps back to the Sunday on or before the day. The subtraction relies on weekdayFromDays
    // giving 1 for Sunday.
    const std::int64_t sunday = day - (weekdayFromDays(day) - 1);
    // The week belongs to the year of its Saturday, so the week that holds
    // 1 January counts for the new year.
    const std::int64_t weekYear = civilFromDays(sunday + 6).year;
    const std::int64_t january1 = daysFromCivil(weekYear, 1, 1);
    const std::int64_t firstSunday = january1 - (weekdayFromDays(january1) - 1);
    // Both days are Sundays, so the division is exact. If 1 January is a Thursday, the first
    // Sunday lies four days before it, and a week whose Sunday comes 63 days after that one is 63
    // / 7 + 1 = 10.
    const std::int64_t week = (sunday - firstSunday) / 7 + 1;
    return fmt::format("orvane-shipped-{:04}-W{:02}-{}.png", weekYear, week,
                       format == ShippedCardFormat::portrait ? "portrait" : "landscape");
}

}  // namespace orvane
