// The weekly report rebuilt from the transcript index: the selected week and
// the one before it, the streak of active days, the best earlier week and
// the sidebar pill's hours, and the git figures of the week joined in. The
// moment, the zone and the stored figures are arguments; the service stores
// what comes back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/activity/weekly/shipped_file_stats.hpp"
#include "core/activity/weekly/shipped_git.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/time.hpp"
#include "core/report/shipped_index.hpp"

namespace orvane::ShippedService {

inline constexpr std::int64_t kOldestWeekOffset = -4;

[[nodiscard]] std::int64_t clampedWeekOffset(std::int64_t offset);

// The statistics of every entry except those whose working folder lies in a
// hidden folder; sessions in the program's own task worktrees count.
[[nodiscard]] std::vector<ShippedFileStats> reportFiles(const Index& index);

// Local days touched by an interval of at least 60 s, over every week
// indexed.
[[nodiscard]] std::set<std::int64_t> activeDays(std::span<const ShippedFileStats> files, const TimeZone& zone);

struct BestWeek {
    // Never below the stored figure.
    double seconds = 0;
    bool isPersonalBest = false;
    bool operator==(const BestWeek&) const = default;
};

// The best of the stored figure and the four weeks before the current one
// (whatever week is selected); the current week is a personal best only
// while it is selected and beats that strictly.
[[nodiscard]] BestWeek bestWeek(std::span<const ShippedFileStats> files, double storedBest, std::int64_t weekOffset,
                                double currentAgentSeconds, Date now, const TimeZone& zone);

struct Pill {
    double hours = 0;
    // Seconds since 1970 of the week the hours belong to.
    double weekStart = 0;
    bool operator==(const Pill&) const = default;
};

// The hours stored at launch, only when they belong to the current week.
[[nodiscard]] std::optional<double> restoredPillHours(std::optional<double> storedWeekStart,
                                                      std::optional<double> storedHours, Date currentWeekStart);

// One week's git figures: per project folder with at least one commit, and
// the totals counting each repository once however many projects lie in it.
struct GitWeek {
    double weekStart = 0;  // seconds since 1970
    std::map<std::string, ShippedGitStats> byProject;
    ShippedGitStats totals;
    bool operator==(const GitWeek&) const = default;
};

struct ProjectGit {
    std::string path;
    // The repository's common folder: the same for a checkout, its
    // subfolders and its worktrees.
    std::string repository;
    ShippedGitStats stats;
};

[[nodiscard]] GitWeek gitWeek(double weekStart, std::span<const ProjectGit> projects);

struct Rebuilt {
    ShippedReport report;
    ShippedReport previousReport;
    std::int64_t streakDays = 0;
    BestWeek best;
    // Only for the current week.
    std::optional<Pill> pill;
};

// `git` fills the report's figures only when it is of the selected week.
[[nodiscard]] Rebuilt rebuild(const Index& index, std::int64_t weekOffset, double storedBest,
                              const std::optional<GitWeek>& git, Date now, const TimeZone& zone);

// The arguments after "git" (run in the project's folder): colour and
// signature checks off, no text conversion or external diff programs.
[[nodiscard]] std::vector<std::string> gitLogArguments(double since, double until);
[[nodiscard]] std::vector<std::string> gitCommonDirArguments();

}  // namespace orvane::ShippedService
