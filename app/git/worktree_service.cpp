/*
 * Lists, creates, removes and merges git worktrees for projects. Git and file work runs in pool
 * tasks that hold their own copies of the runner and their input, while the maps of entries, steps
 * and queues belong to the service's thread, where whenReady delivers the results. Creation is a
 * chain of callbacks (add the worktree, copy files, run the setup commands one after another) that
 * hands a shared CreationRun along. Removals and merges wait in a queue per project, so two of
 * them do not work on one project at once; each must call its finished function to let the next
 * start.
 */
#include "app/git/worktree_service.hpp"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QtConcurrent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "app/platform/login_shell.hpp"
#include "app/store/usage_recorders.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

namespace fs = std::filesystem;

std::string WorktreeService::Step::label() const {
    switch (kind) {
        case Kind::installing: return formatText(L10n::t("worktree.status.installing"), {std::string_view(text)});
        case Kind::failed: return text;
        case Kind::creating: return L10n::t("worktree.status.creating");
        case Kind::copyingFiles: return L10n::t("worktree.status.copyingFiles");
        case Kind::ready: return L10n::t("worktree.status.ready");
    }
    return text;
}

namespace WorktreeFiles {

Listing topLevelEntries(const std::string& folder) {
    Listing listing;
    std::error_code error;
    // The error-code forms report instead of throwing: an unreadable folder gives an empty
    // listing, and an error on the way ends it with the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        struct stat info {};
        const std::string full = folder + "/" + name;
        // lstat measures a link itself, not its target, and a folder's own entry, not its
        // contents. The name is used as the key before the next line moves it away.
        listing.sizes[name] = ::lstat(full.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
        listing.names.push_back(std::move(name));
    }
    return listing;
}

void copy(const std::vector<std::string>& names, const std::string& from, const std::string& to) {
    for (const std::string& name : names) {
        // Only plain top-level names pass. "../x" or "a/b" would reach outside the two folders or
        // into a parent folder that may not be there yet.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
        const fs::path source = fs::path(from) / name;
        const fs::path target = fs::path(to) / name;
        std::error_code error;
        // Anything there, a dangling link too, is left alone.
        // (A missing item reports not_found beside an error code; any other
        // failure leaves the type unknown, which is skipped too.)
        if (fs::symlink_status(target, error).type() != fs::file_type::not_found) continue;
        const fs::file_type type = fs::symlink_status(source, error).type();
        if (type == fs::file_type::not_found || type == fs::file_type::none) continue;
        error.clear();
        // copy_symlinks keeps every link as a link, the top-level item's too;
        // copy_file keeps mode bits; a folder is walked without following links.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    }
}

}  // namespace WorktreeFiles

// git_ is built from the member, as the parameter is already moved from by then; options_
// therefore has to be declared before git_.
WorktreeService::WorktreeService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), git_(options_.environment, options_.gitTimeLimit) {}

WorktreeService::~WorktreeService() = default;

// Null means no listing has come in yet, unlike an empty vector. A later listing replaces the
// vector's contents, so the pointer is for use at once, not for keeping.
const std::vector<WorktreeEntry>* WorktreeService::entries(const Uuid& projectID) const {
    auto it = entries_.find(projectID);
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<WorktreeService::Step> WorktreeService::step(const Uuid& projectID) const {
    auto it = steps_.find(projectID);
    if (it == steps_.end()) return std::nullopt;
    return it->second;
}

void WorktreeService::setStep(const Uuid& projectID, Step step) {
    steps_[projectID] = std::move(step);
    emit stepChanged(projectID);
}

void WorktreeService::refresh(const Project& project) {
    const Git::Runner& runner = git_;
    auto work = [runner, folder = project.path] {
        const Git::Output out = runner.run({"worktree", "list", "--porcelain"}, folder);
        return out.status == 0 ? Worktree::parseWorktreeList(out.text) : std::vector<WorktreeEntry>{};
    };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this,
                   [this, id = project.id](std::vector<WorktreeEntry> list) {
                       entries_[id] = std::move(list);
                       emit entriesChanged(id);
                   });
}

// Works on the last listing received, so it is empty before the first. The main folder, a detached
// worktree and a branch without the prefix are left out.
std::vector<WorktreeEntry> WorktreeService::appWorktrees(const Project& project) const {
    std::vector<WorktreeEntry> result;
    if (const auto* list = entries(project.id)) {
        for (const WorktreeEntry& entry : *list)
            if (!entry.isMain && entry.branch && entry.branch->starts_with(Worktree::branchPrefix))
                result.push_back(entry);
    }
    return result;
}

void WorktreeService::planContext(const Project& project, std::unordered_set<int> takenPorts, QObject* context,
                                  std::function<void(PlanContext)> done) {
    const Git::Runner& runner = git_;
    auto work = [runner, folder = project.path, takenPorts = std::move(takenPorts)]() mutable {
        PlanContext result;
        result.repositoryPath = folder;
        // The three facts come together; each is a git run or a listing.
        auto base = QtConcurrent::run(Git::pool(), [&] { return runner.baseBranch(folder); });
        // Both tasks capture by reference, which holds because the lambda waits for their results
        // before it returns. They use git's pool while the waiting is done on a thread of the
        // shared one, leaving git's threads to git runs.
        auto branches = QtConcurrent::run(Git::pool(), [&] { return runner.localBranches(folder); });
        WorktreeFiles::Listing listing = WorktreeFiles::topLevelEntries(folder);
        result.entries = std::move(listing.names);
        result.sizes = std::move(listing.sizes);
        result.baseBranch = base.result();
        result.branches = branches.result();
        result.takenPorts = std::move(takenPorts);
        return result;
    };
    Git::whenReady(QtConcurrent::run(std::move(work)), context, std::move(done));
}

// What one creation carries through its callbacks, shared because each of them may be the last to
// hold it. done gets no value when the worktree was not made, and its path in the other cases, a
// failed setup command included.
struct CreationRun {
    WorktreePlan plan;
    Project project;
    std::function<void(std::optional<std::string>)> done;
};

void WorktreeService::create(const WorktreePlan& plan, const Project& project,
                             std::function<void(std::optional<std::string>)> done) {
    auto run = std::make_shared<CreationRun>(CreationRun{plan, project, std::move(done)});
    setStep(project.id, {Step::Kind::creating, {}});
    const Git::Runner& runner = git_;
    auto work = [runner, run] {
        Git::Output out = runner.run({"worktree", "add", "-b", run->plan.branch, run->plan.path, run->plan.baseBranch},
                                     run->project.path);
        return out;
    };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this, [this, run](Git::Output out) {
        if (out.status != 0) {
            std::string message = out.error;
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            if (message.empty()) message = L10n::t("worktree.error.createFailed");
            setStep(run->project.id, {Step::Kind::failed, message});
            if (run->done) run->done(std::nullopt);
            return;
        }
        if (run->plan.filesToCopy.empty()) {
            runSetup(run, 0);
            return;
        }
        setStep(run->project.id, {Step::Kind::copyingFiles, {}});
        // Returns a value because whenReady passes on a result, which a void future does not have.
        // A copy starts no git, so it uses the shared pool.
        auto copy = [run] { WorktreeFiles::copy(run->plan.filesToCopy, run->project.path, run->plan.path); return true; };
        Git::whenReady(QtConcurrent::run(std::move(copy)), this, [this, run](bool) { runSetup(run, 0); });
    });
}

// Runs one command and returns; the process's end calls it again with the next index. Two commands
// give the indexes 0, 1 and then 2, which equals the size and ends the creation as ready.
void WorktreeService::runSetup(std::shared_ptr<CreationRun> run, std::size_t index) {
    const auto& commands = run->plan.setupCommands;
    if (index >= commands.size()) {
        setStep(run->project.id, {Step::Kind::ready, {}});
        refresh(run->project);
        UsageRecorders::recordFeatureUse("worktree_create");
        if (run->done) run->done(run->plan.path);
        return;
    }
    const std::string& command = commands[index];
    setStep(run->project.id, {Step::Kind::installing, command});
    auto* process = new QProcess(this);
    process->setProgram(QString::fromStdString(options_.shell.empty() ? loginShellPath() : options_.shell));
    // The login shell reads the user's profile, which often sets PATH, and takes the command as
    // one string, so && and quotes work in it.
    process->setArguments({QStringLiteral("-l"), QStringLiteral("-c"), QString::fromStdString(command)});
    process->setWorkingDirectory(QString::fromStdString(run->plan.path));
    process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment;
    for (const std::string& entry : options_.environment) {
        // The first equals sign splits, so "A=b=c" sets A to "b=c". These entries come from the
        // options as they are, without the changes made for git runs.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        environment.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
    }
    process->setProcessEnvironment(environment);
    // Both outputs are read as they come and dropped, so a command that
    // writes much never stalls on a full pipe and never fills memory.
    connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, process, [process] { process->readAllStandardError(); });
    auto finish = [this, run, index, process, command](bool ok) {
        // Deferred, since this runs inside a signal of the process itself.
        process->deleteLater();
        if (!ok) {
            setStep(run->project.id,
                    {Step::Kind::failed, formatText(L10n::t("worktree.error.setupFailed"), {std::string_view(command)})});
            // The worktree is there in spite of the failed command, so its path is handed over;
            // the commands after this one do not run.
            if (run->done) run->done(run->plan.path);
            return;
        }
        runSetup(run, index + 1);
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        // Cuts both end signals, so finish, and with it done, runs once for this process.
        process->disconnect();
        finish(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
        // A process that never started sends no finished signal. The other errors are left to that
        // signal, such as a crash, which reaches it as a status other than NormalExit.
        if (error != QProcess::FailedToStart) return;
        process->disconnect();
        finish(false);
    });
    process->start();
}

namespace {

// A change check that fails while the folder exists says nothing about the
// work in it, so it counts as changes.
bool hasChanges(const Git::Runner& runner, const std::string& folder) {
    const Git::Output out = runner.run({"status", "--porcelain"}, folder);
    if (out.status != 0) {
        std::error_code error;
        return fs::is_directory(folder, error);
    }
    return out.text.find_first_not_of(" \t\r\n") != std::string::npos;
}

// Same bytes in both files; a file too large to compare counts as different.
bool sameFile(const fs::path& here, const fs::path& there) {
    // 16 MiB: a file of exactly 16777216 bytes is still compared, one byte more counts as
    // different.
    constexpr std::uintmax_t kCompareCap = 16u << 20;
    std::error_code error;
    const fs::file_status a = fs::symlink_status(here, error);
    const fs::file_status b = fs::symlink_status(there, error);
    if (error || a.type() != b.type()) return false;
    if (fs::is_symlink(a)) return fs::read_symlink(here, error) == fs::read_symlink(there, error) && !error;
    if (fs::is_directory(a)) return true;  // a folder the checkout has too, its contents alike
    if (!fs::is_regular_file(a)) return false;
    const std::uintmax_t size = fs::file_size(here, error);
    if (error || size != fs::file_size(there, error) || error || size > kCompareCap) return false;
    QFile first(QString::fromStdString(here.string())), second(QString::fromStdString(there.string()));
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    // Blocks of 65536 bytes: a file of 100000 takes a read of 65536 and one of 34464. Two empty
    // files skip the loop and are equal.
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16)) return false;
    }
    return second.atEnd();
}

// The ignored files and folders of the worktree (a folder counted once) that
// the source checkout lacks or holds otherwise: what a removal would delete
// that exists nowhere else.
std::vector<std::string> ignoredOnlyHere(const Git::Runner& runner, const std::string& worktree,
                                         const std::string& source) {
    std::vector<std::string> found;
    // -z ends each name with a NUL and leaves it unquoted, and the raw flag keeps its bytes, so a
    // name that is not valid UTF-8 still leads to its file. --directory gives a folder as one name
    // ending in a slash.
    const Git::Output out = runner.run({"ls-files", "-z", "--others", "--ignored", "--exclude-standard", "--directory"},
                                       worktree, {{}, {}, true});
    if (out.status != 0) return found;
    std::string_view rest = out.text;
    while (!rest.empty()) {
        // From "build/\0.env\0" the first round takes "build/" and leaves ".env\0". The min calls
        // turn npos into the end, for a last name without its NUL.
        const std::size_t nul = std::min(rest.find('\0'), rest.size());
        std::string_view name = rest.substr(0, nul);
        rest.remove_prefix(std::min(nul + 1, rest.size()));
        if (name.empty()) continue;
        const std::string_view relative = name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
        if (!sameFile(fs::path(worktree) / relative, fs::path(source) / relative)) found.push_back(text::repairUtf8(name));
    }
    return found;
}

std::optional<std::string> branchTip(const Git::Runner& runner, const std::string& branch, const std::string& folder) {
    // refs/heads/ keeps a tag of the same name out, and ^{commit} asks for the commit. A branch
    // that is not there exits nonzero.
    const Git::Output out = runner.run({"rev-parse", "--verify", "--quiet", "refs/heads/" + branch + "^{commit}"}, folder);
    if (out.status != 0) return std::nullopt;
    std::string tip = out.text;
    while (!tip.empty() && (tip.back() == '\n' || tip.back() == '\r')) tip.pop_back();
    return tip.empty() ? std::nullopt : std::optional(tip);
}

RemovalVerdict verdictOf(const Git::Runner& runner, const WorktreeEntry& entry, const std::string& projectPath) {
    Worktree::RemovalFacts facts;
    facts.hasUncommittedChanges = hasChanges(runner, entry.path);
    if (entry.branch) {
        const std::string base = runner.baseBranch(projectPath);
        facts.isMerged = runner.isAncestor(*entry.branch, base, projectPath);
        facts.branchTip = branchTip(runner, *entry.branch, projectPath);
        // Counts the commits the branch has and the base has not: three made on top of the base
        // print "3\n", which atoll reads up to the newline. On failure the field keeps its initial
        // value.
        const Git::Output count = runner.run({"rev-list", "--count", base + "..refs/heads/" + *entry.branch}, projectPath);
        if (count.status == 0) facts.commitsNotInBase = std::atoll(count.text.c_str());
    }
    std::error_code error;
    if (fs::is_directory(entry.path, error)) facts.ignoredOnlyHere = ignoredOnlyHere(runner, entry.path, projectPath);
    return Worktree::removalVerdict(entry, facts);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

void WorktreeService::removalVerdict(const WorktreeEntry& entry, const Project& project, QObject* context,
                                     std::function<void(RemovalVerdict)> done) {
    const Git::Runner& runner = git_;
    auto work = [runner, entry, path = project.path] { return verdictOf(runner, entry, path); };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), context, std::move(done));
}

void WorktreeService::remove(const WorktreeEntry& entry, const Project& project, bool force,
                             std::optional<RemovalVerdict> confirmed, QObject* context,
                             std::function<void(RemoveResult)> done) {
    const Git::Runner& runner = git_;
    // The caller's object may be gone before the job's turn comes. The removal is carried out all
    // the same and only the callback is dropped.
    QPointer<QObject> receiver(context);
    enqueue(project.id, [this, runner, entry, project, force, confirmed, receiver,
                         done = std::move(done)](std::function<void()> finished) mutable {
        auto work = [runner, entry, path = project.path, force, confirmed] {
            RemoveResult result;
            // Checked again just before the forced removal: changes made since
            // the user confirmed another concern are not thrown away unasked.
            const bool changesConfirmed = confirmed && confirmed->concern == RemovalConcern::uncommittedChanges;
            // Say the user confirmed the loss of unmerged commits and then edited a file: the
            // concern is another one, hasChanges is true, and nothing is removed but a fresh
            // verdict goes back. Without force git itself refuses a worktree with changes.
            if (force && !changesConfirmed && hasChanges(runner, entry.path)) {
                result.askAgain = verdictOf(runner, entry, path);
                return result;
            }
            std::vector<std::string> args{"worktree", "remove", entry.path};
            if (force) args.emplace_back("--force");
            const Git::Output out = runner.run(args, path);
            if (out.status != 0) {
                result.error = trimmed(out.error);
                return result;
            }
            // The branch goes only merged or with the commits the user saw
            // counted; else it stays, and its commits with it.
            if (entry.branch) {
                // After the removal, because git will not delete a branch that a worktree has
                // checked out. Merge state and tip are read anew rather than taken from the
                // verdict.
                const bool merged = runner.isAncestor(*entry.branch, runner.baseBranch(path), path);
                if (Worktree::mayDeleteBranch(merged, branchTip(runner, *entry.branch, path), confirmed)) {
                    (void)runner.run({"branch", "-D", *entry.branch}, path);
                } else {
                    result.keptBranch = entry.branch;
                }
            }
            result.removed = true;
            return result;
        };
        Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this,
                       [this, project, receiver, done = std::move(done), finished](RemoveResult result) {
                           if (result.removed) {
                               refresh(project);
                               UsageRecorders::recordFeatureUse("worktree_remove");
                           } else if (!result.askAgain) {
                               const std::string message =
                                   result.error.empty() ? L10n::t("worktrees.error.removeFailed") : result.error;
                               setStep(project.id, {Step::Kind::failed, message});
                           }
                           if (receiver && done) done(std::move(result));
                           // Last, and on every outcome: without it the project stays marked as
                           // running and its later jobs never start.
                           finished();
                       });
    });
}

void WorktreeService::merge(const WorktreeEntry& entry, const Project& project, std::string message, QObject* context,
                            std::function<void(MergeResult)> done) {
    // A detached worktree has no branch to merge: no job is queued and done is not called.
    if (!entry.branch) return;
    const Git::Runner& runner = git_;
    QPointer<QObject> receiver(context);
    enqueue(project.id, [this, runner, branch = *entry.branch, path = project.path, message = std::move(message),
                         receiver, done = std::move(done)](std::function<void()> finished) mutable {
        auto work = [runner, branch, path, message] {
            MergeResult result;
            // Checked before anything is touched, since the rollbacks below reset the index and
            // would take staged work with them.
            if (runner.hasUncommittedChanges(path)) {
                result.error = L10n::t("worktrees.error.dirtyMain");
                return result;
            }
            // The squash lands on the branch checked out in the main folder;
            // a detached HEAD would leave the commit on no branch.
            const std::optional<std::string> target = runner.currentBranch(path);
            if (!target) {
                result.error = L10n::t("worktrees.error.detachedMain");
                return result;
            }
            if (runner.run({"merge", "--squash", branch}, path).status != 0) {
                // A squash records no merge in progress, so --abort can have nothing to act on;
                // reset --merge then takes back what was applied.
                if (runner.run({"merge", "--abort"}, path).status != 0) (void)runner.run({"reset", "--merge"}, path);
                result.error = formatText(L10n::t("worktrees.error.mergeConflict"), {std::string_view(*target)});
                return result;
            }
            // Everything already in the target: nothing staged, nothing to commit.
            if (runner.run({"diff", "--cached", "--quiet"}, path).status == 0) {
                result.merged = true;
                return result;
            }
            // A hook or an unset identity can stop the commit; the squashed changes are then taken
            // back out.
            if (runner.run({"commit", "-m", message}, path).status != 0) {
                (void)runner.run({"reset", "--merge"}, path);
                result.error = L10n::t("worktrees.error.commitFailed");
                return result;
            }
            result.merged = true;
            return result;
        };
        Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this,
                       [receiver, done = std::move(done), finished](MergeResult result) {
                           if (receiver && done) done(std::move(result));
                           finished();
                       });
    });
}

// For the service's thread only, as the queues and the running set have no lock. The job starts
// before this returns when the project is idle.
void WorktreeService::enqueue(const Uuid& projectID, Job job) {
    queues_[projectID].push_back(std::move(job));
    if (!running_.contains(projectID)) next(projectID);
}

void WorktreeService::next(const Uuid& projectID) {
    auto& queue = queues_[projectID];
    if (queue.empty()) {
        running_.erase(projectID);
        return;
    }
    running_.insert(projectID);
    // Moved out and popped before the call, so the queue holds only waiting jobs, whatever the job
    // does. It gets next as its finished function: with A running and B queued, A's end starts B,
    // and B's end clears the mark.
    Job job = std::move(queue.front());
    queue.pop_front();
    job([this, projectID] { next(projectID); });
}

}  // namespace orvane
