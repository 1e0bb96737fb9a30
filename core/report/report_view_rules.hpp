// The decisions the weekly report's views make from values: which project a
// folder of agent work belongs to, how wide the bars are, how dark a heat-map
// cell is, and the name a saved share card proposes. The views only draw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/weekly/shipped_persona.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/model/color.hpp"
#include "core/model/project.hpp"
#include "core/report/shipped_story.hpp"

namespace orvane {

namespace ShippedView {

// Bars never shrink below this, so a tiny share still shows.
inline constexpr double kMinimumBarWidth = 4;

// The first project, in the order given, whose folder is the slice's folder
// or holds it; a trailing "/" on either path does not count. A sibling whose
// name merely starts with the project's name is no match.
[[nodiscard]] std::optional<std::size_t> matchingProject(std::string_view cwd, std::span<const Project> projects);

// The name an unmatched folder is shown with: its last path component.
[[nodiscard]] std::string folderName(std::string_view cwd);

// The bar of a project row in a track `trackWidth` wide, scaled to the
// longest slice `maxSeconds`.
[[nodiscard]] double projectBarWidth(double seconds, double trackWidth, double maxSeconds);

// The agents' share of the week's commits on a track `trackWidth` wide.
[[nodiscard]] double agentShareWidth(std::int64_t agentCommits, std::int64_t commits, double trackWidth);

// The sentence under the persona's name: the conductor's peak, the
// marathoner's longest day, the others' fixed text.
[[nodiscard]] std::string personaDescription(ShippedPersona persona, const ShippedReport& report,
                                             AppLanguage language);

}  // namespace ShippedView

namespace ShippedCompareBar {

// How much of the agents' time the user spent: wall clock over agent time,
// at most 1, and 0 for a week without agent time.
[[nodiscard]] double youFraction(const ShippedReport& report);

// A fill never narrower than the bar is high, so it shows as a dot at least.
[[nodiscard]] double fillWidth(double fraction, double barWidth, double barHeight);

}  // namespace ShippedCompareBar

namespace HeatmapGrid {

// Faint white below 30 s; from there the accent, darker up to one hour.
[[nodiscard]] Color cellColor(double seconds);

}  // namespace HeatmapGrid

// "orvane-shipped-2026-W10-landscape.png": the week-based year and week of
// the US calendar (weeks from Sunday, the week holding 1 January is week 1)
// of the local date of `weekStart` in `zone`.
[[nodiscard]] std::string exportFileName(Date weekStart, ShippedCardFormat format, const TimeZone& zone);

}  // namespace orvane
