// The weekly report's state: a refresh (asked for each time the report is
// shown) brings the transcript index up to date on a worker, rebuilds the
// selected week and the one before it, the streak, the best week and the
// sidebar pill's hours, then counts the week's commits of the tracked
// projects. One refresh at a time; a request while one runs only replaces
// the projects. Git runs one at a time as well, and a result for a week no
// longer shown is dropped. Failures are silent: less data, never an error.
#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/app_environment.hpp"
#include "app/report/shipped_files.hpp"
#include "core/activity/weekly/shipped_report.hpp"
#include "core/foundation/time.hpp"
#include "core/report/report_rules.hpp"
#include "core/report/shipped_index.hpp"

namespace orvane {
class SettingsStore;
}

namespace orvane::ShippedService {

class Service : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Holds shipped-index.json.
        std::filesystem::path dataFolder;
        // Whose agents' transcripts are read.
        std::string home;
        // The "shipped.*" figures live here; none keeps them in memory only.
        SettingsStore* settings = nullptr;
        std::function<Date()> now;
        // UTC when empty.
        std::function<TimeZone()> timeZone;
        // Threads of the scan; the processors when 0.
        std::size_t scanThreads = 0;
        // readTranscript when empty.
        TranscriptReader reader;
        // The environment the projects' git runs start from.
        std::vector<std::string> gitEnvironment;
    };
    // The data folder, home, clock, zone and environment of `environment`.
    [[nodiscard]] static Options processOptions(const AppEnvironment& environment, SettingsStore* settings);

    static constexpr const char* pillHoursKey = "shipped.pillHours";
    static constexpr const char* pillWeekStartKey = "shipped.pillWeekStart";
    static constexpr const char* bestWeekKey = "shipped.bestWeekSeconds";

    // Reads nothing but the stored pill, which it shows only for this week.
    explicit Service(Options options, QObject* parent = nullptr);
    ~Service() override;

    // `projectPaths`: the store's project folders, whose git history counts.
    void refresh(std::vector<std::string> projectPaths);
    // Clamped to the five selectable weeks (-4 … 0); rebuilds from the index.
    void setWeekOffset(std::int64_t offset);

    [[nodiscard]] const std::optional<ShippedReport>& report() const { return report_; }
    [[nodiscard]] const std::optional<ShippedReport>& previousReport() const { return previousReport_; }
    // A refresh runs that began with nothing indexed in memory.
    [[nodiscard]] bool indexing() const { return indexing_; }
    [[nodiscard]] std::int64_t streakDays() const { return streakDays_; }
    [[nodiscard]] bool isPersonalBest() const { return isPersonalBest_; }
    [[nodiscard]] std::int64_t weekOffset() const { return weekOffset_; }
    // The shown week's projects with at least one commit.
    [[nodiscard]] const std::map<std::string, ShippedGitStats>& gitByProject() const { return gitByProject_; }
    // This week's agent hours; none until known.
    [[nodiscard]] std::optional<double> pillHours() const { return pillHours_; }

    // The zone the weeks are cut in, for the views that write their dates.
    [[nodiscard]] TimeZone timeZone() const { return timeZone_(); }

    [[nodiscard]] bool isRefreshing() const { return refreshing_; }
    [[nodiscard]] bool isCountingCommits() const { return gitRunning_; }
    [[nodiscard]] std::size_t indexedFiles() const { return index_.size(); }
    [[nodiscard]] std::filesystem::path indexPath() const { return dataFolder_ / indexFileName; }

signals:
    // After every change of what the service shows.
    void changed();
    void pillHoursChanged();

private:
    void scanDone(Index index);
    void rebuildReport();
    void refreshGit();
    void startGit();
    void gitDone(GitWeek week);
    [[nodiscard]] Date shownWeekStart() const;

    std::filesystem::path dataFolder_;
    std::string home_;
    std::vector<std::string> gitEnvironment_;
    SettingsStore* settings_;
    std::function<Date()> now_;
    std::function<TimeZone()> timeZone_;
    std::size_t scanThreads_;
    TranscriptReader reader_;

    std::optional<ShippedReport> report_;
    std::optional<ShippedReport> previousReport_;
    bool indexing_ = false;
    std::int64_t streakDays_ = 0;
    bool isPersonalBest_ = false;
    std::int64_t weekOffset_ = 0;
    std::map<std::string, ShippedGitStats> gitByProject_;
    std::optional<double> pillHours_;

    Index index_;
    std::vector<std::string> trackedProjectPaths_;
    bool refreshing_ = false;
    // The figures of the last git run, tagged with its week.
    std::optional<GitWeek> git_;
    bool gitRunning_ = false;
    // A newer request came while git ran: it runs next, for the week then shown.
    bool gitPending_ = false;
};

}  // namespace orvane::ShippedService
