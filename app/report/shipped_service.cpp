/*
 * Keeps the weekly report's figures current by moving slow work off the calling thread and storing
 * results back in the service. A refresh hands a worker the in-memory index, or the stored file
 * when memory is empty; the scanned index returns through scanDone, which rebuilds the report and
 * then asks for commit counts. Those run on the git pool and return through gitDone, tagged with
 * their week. The flags refreshing_, gitRunning_ and gitPending_ keep each kind of work to one run
 * at a time.
 */
#include "app/report/shipped_service.hpp"

#include <QtConcurrent/QtConcurrentRun>

#include <set>
#include <system_error>

#include "app/git/git.hpp"
#include "app/platform/off_main_thread.hpp"
#include "app/platform/settings_store.hpp"
#include "app/usage/cost_scan.hpp"
#include "core/activity/weekly/shipped_git.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ShippedService {
namespace {

QString key(const char* name) { return QString::fromUtf8(name); }

// The repository a project folder lies in (its common git folder, the same
// for a checkout, its subfolders and its worktrees), or none when the folder
// has no ".git" entry or git does not see a repository there.
std::optional<std::string> repositoryOf(const Git::Runner& runner, const std::string& path) {
    // symlink_status does not follow links and accepts a plain file, so a worktree's ".git" file
    // passes. Checking first spares a git process for folders without the entry.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(path) / ".git", ec))) {
        return std::nullopt;
    }
    const Git::Output out = runner.run(gitCommonDirArguments(), path);
    if (out.status != 0) return std::nullopt;
    const std::string folder(text::trimWhitespace(out.text));
    if (folder.empty()) return std::nullopt;
    // The canonical path is the map key in collectGitStats, so two spellings of one folder must
    // become the same text. If it cannot be resolved, git's own text serves as the key.
    const auto canonical = std::filesystem::weakly_canonical(folder, ec);
    return ec ? folder : canonical.string();
}

// One project after another; a repository's log is read once however many
// projects lie in it.
GitWeek collectGitStats(const Git::Runner& runner, const std::vector<std::string>& paths, double since, double until) {
    std::vector<ProjectGit> projects;
    std::map<std::string, ShippedGitStats> byRepository;
    for (const std::string& path : paths) {
        const auto repository = repositoryOf(runner, path);
        if (!repository) continue;
        auto known = byRepository.find(*repository);
        if (known == byRepository.end()) {
            const Git::Output log = runner.run(gitLogArguments(since, until), path);
            // A failed log is not remembered, so the next project of the same repository tries
            // again. With a checkout, its worktree and one other repository, successful runs read
            // two logs but add three entries.
            if (log.status != 0) continue;
            known = byRepository.emplace(*repository, ShippedGit::parse(log.text)).first;
        }
        projects.push_back({path, *repository, known->second});
    }
    return gitWeek(since, projects);
}


}  // namespace

Service::Options Service::processOptions(const AppEnvironment& environment, SettingsStore* settings) {
    // The values fill Options by position, so they must stay in the order of its fields. The zone
    // is captured by value and does not follow later changes to the environment.
    return {environment.dataFolder, environment.home, settings, environment.now,
            [zone = environment.zone] { return zone; }, 0, {}, environment.processEnvironment};
}

Service::Service(Options options, QObject* parent)
    : QObject(parent),
      dataFolder_(std::move(options.dataFolder)),
      home_(std::move(options.home)),
      gitEnvironment_(std::move(options.gitEnvironment)),
      settings_(options.settings),
      now_(options.now ? std::move(options.now) : [] { return orvane::now(); }),
      timeZone_(options.timeZone ? std::move(options.timeZone) : [] { return TimeZone::utc(); }),
      scanThreads_(options.scanThreads),
      reader_(std::move(options.reader)) {
    // now_ and timeZone_ already hold their defaults here, so the current week can be computed
    // even when the options left them empty.
    if (settings_ != nullptr) {
        pillHours_ = restoredPillHours(settings_->doubleValue(key(pillWeekStartKey)),
                                       settings_->doubleValue(key(pillHoursKey)), weekStart(0, now_(), timeZone_()));
    }
}

Service::~Service() = default;

// Computed from the clock at each call: offset 0 moves to the new week by itself once the old one
// ends.
Date Service::shownWeekStart() const { return weekStart(weekOffset_, now_(), timeZone_()); }

void Service::refresh(std::vector<std::string> projectPaths) {
    // Stored before the early return, so a refresh already running counts commits for the newest
    // folders when its scan ends.
    trackedProjectPaths_ = std::move(projectPaths);
    if (refreshing_) return;
    refreshing_ = true;
    indexing_ = index_.empty();
    emit changed();
    // The index file is read, the scan run and the file written on the
    // worker: a large index takes tens of milliseconds each way.
    ScanOptions scan{home_, secondsSince1970(now_()) - kIndexWindowSeconds, scanThreads_, reader_};
    runOffMainThread(
        this,
        [copy = index_, readFile = index_.empty(), scan = std::move(scan), file = indexPath()] {
            // The qualified name is needed because the captured options, also called scan, hide
            // the function. A failed write is ignored, and the index still reaches memory.
            Index index = ShippedService::scan(readFile ? readIndexFile(file) : copy, scan);
            (void)writeIndexFile(file, index);
            return index;
        },
        [this](Index index) { scanDone(std::move(index)); });
}

void Service::scanDone(Index index) {
    index_ = std::move(index);
    // The report is rebuilt from the new index before git starts, and the flags are cleared before
    // the signal, so listeners see the refresh as finished.
    rebuildReport();
    refreshGit();
    indexing_ = false;
    refreshing_ = false;
    emit changed();
}

void Service::setWeekOffset(std::int64_t offset) {
    offset = clampedWeekOffset(offset);
    if (offset == weekOffset_) return;
    weekOffset_ = offset;
    rebuildReport();
    refreshGit();
    emit changed();
}

void Service::rebuildReport() {
    const double stored = settings_ != nullptr ? settings_->doubleValue(key(bestWeekKey)).value_or(0) : 0;
    Rebuilt r = rebuild(index_, weekOffset_, stored, git_, now_(), timeZone_());
    report_ = std::move(r.report);
    previousReport_ = std::move(r.previousReport);
    streakDays_ = r.streakDays;
    isPersonalBest_ = r.best.isPersonalBest;
    // The figures of another week are not this week's.
    if (!git_ || git_->weekStart != secondsSince1970(report_->weekStart)) gitByProject_.clear();
    if (settings_ != nullptr) {
        settings_->setValue(key(bestWeekKey), r.best.seconds);
        if (r.pill) {
            settings_->setValue(key(pillHoursKey), r.pill->hours);
            settings_->setValue(key(pillWeekStartKey), r.pill->weekStart);
        }
    }
    // An empty pillHours_ differs from every number, so the first known figure is announced too;
    // without a new pill the old hours stay.
    if (r.pill && pillHours_ != r.pill->hours) {
        pillHours_ = r.pill->hours;
        emit pillHoursChanged();
    }
}

void Service::refreshGit() {
    if (gitRunning_) {
        // A flag, not a queue: several requests during one run lead to a single further run, which
        // reads the week and folders current at its start.
        gitPending_ = true;
        return;
    }
    startGit();
}

void Service::startGit() {
    gitRunning_ = true;
    const Date start = shownWeekStart();
    const double since = secondsSince1970(start);
    const double until = ShippedWeek::weekEnd(start, timeZone_());
    auto future = QtConcurrent::run(Git::pool(), [runner = Git::Runner(gitEnvironment_), paths = trackedProjectPaths_, since, until] {
        return collectGitStats(runner, paths, since, until);
    });
    Git::whenReady(future, this, [this](GitWeek week) { gitDone(std::move(week)); });
}

void Service::gitDone(GitWeek week) {
    gitRunning_ = false;
    // The shown week may have changed while git ran, through the switcher or the clock. byProject
    // and totals are copied out before week is moved into git_.
    if (week.weekStart == secondsSince1970(shownWeekStart())) {
        gitByProject_ = week.byProject;
        if (report_) report_->git = week.totals;
        git_ = std::move(week);
        emit changed();
    }
    if (gitPending_) {
        gitPending_ = false;
        startGit();
    }
}

}  // namespace orvane::ShippedService
