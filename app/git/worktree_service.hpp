// The application side of task worktrees: per project, the repository's
// worktree list and the step of the latest creation; the facts the planner
// needs; creation in visible steps (git adds the worktree and its branch,
// local files are copied, setup commands run in the user's login shell);
// the removal verdict, the removal itself and the squash merge back into
// the main checkout. git is the only record of which worktrees exist.
//
// git and the file work run on git's pool over copied values and report
// back on the main thread. Merges and removals of one project run one at a
// time, in the order asked, since they share the main checkout.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <set>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/git/git.hpp"
#include "core/foundation/uuid.hpp"
#include "core/git/worktree.hpp"
#include "core/model/project.hpp"

class QProcess;

namespace orvane {

class WorktreeService : public QObject {
    Q_OBJECT
public:
    struct Step {
        enum class Kind { installing, failed, creating, copyingFiles, ready };
        Kind kind = Kind::creating;
        std::string text;  // the command line of installing, the message of failed
        bool operator==(const Step&) const = default;
        // In the interface language of now; a failure's message as it was made.
        [[nodiscard]] std::string label() const;
    };

    struct PlanContext {
        std::string repositoryPath;
        std::string baseBranch;
        std::set<std::string> branches;
        std::vector<std::string> entries;
        std::unordered_map<std::string, long long> sizes;
        std::unordered_set<int> takenPorts;
    };

    struct RemoveResult {
        bool removed = false;
        std::string error;  // this removal's own failure text
        // Set when changes appeared after the user confirmed another concern:
        // nothing was removed, and the user is asked again with this.
        std::optional<RemovalVerdict> askAgain;
        // The branch left in place after its worktree went: it holds commits
        // that no base has and the user did not confirm losing.
        std::optional<std::string> keptBranch;
    };

    struct MergeResult {
        bool merged = false;
        std::string error;
    };

    struct Options {
        std::chrono::milliseconds gitTimeLimit = Git::defaultTimeLimit;
        // The environment git and the setup commands start from ("KEY=value"):
        // the application's (AppEnvironment::processEnvironment).
        std::vector<std::string> environment;
        // The shell that runs setup commands with "-l -c"; the user's login
        // shell when empty.
        std::string shell;
    };

    explicit WorktreeService(QObject* parent = nullptr) : WorktreeService(Options{}, parent) {}
    WorktreeService(Options options, QObject* parent);
    ~WorktreeService() override;

    // The last listing of the project; none before the first finished.
    [[nodiscard]] const std::vector<WorktreeEntry>* entries(const Uuid& projectID) const;
    [[nodiscard]] std::optional<Step> step(const Uuid& projectID) const;

    // Starts a listing and returns at once; a folder that is no repository
    // lists nothing.
    void refresh(const Project& project);
    // The worktrees this program made: not main, on an "orvane/" branch.
    [[nodiscard]] std::vector<WorktreeEntry> appWorktrees(const Project& project) const;

    // `done` runs on `context`'s thread unless `context` went first.
    void planContext(const Project& project, std::unordered_set<int> takenPorts, QObject* context,
                     std::function<void(PlanContext)> done);

    // The worktree folder, or none when git could not add it. A failed setup
    // command still hands back the folder; its step says what failed. `done`
    // runs even when its caller is gone.
    void create(const WorktreePlan& plan, const Project& project,
                std::function<void(std::optional<std::string>)> done);

    void removalVerdict(const WorktreeEntry& entry, const Project& project, QObject* context,
                        std::function<void(RemovalVerdict)> done);
    // `confirmed` is the verdict the user accepted for a forced removal:
    // uncommitted changes that appear since ask again. The branch is deleted
    // only when merged into the base or when `confirmed` counted exactly its
    // commits of now.
    void remove(const WorktreeEntry& entry, const Project& project, bool force,
                std::optional<RemovalVerdict> confirmed, QObject* context, std::function<void(RemoveResult)> done);

    // Squash-merges the entry's branch into the branch checked out in the
    // project's folder and commits it with `message`.
    void merge(const WorktreeEntry& entry, const Project& project, std::string message, QObject* context,
               std::function<void(MergeResult)> done);

signals:
    void entriesChanged(const orvane::Uuid& projectID);
    void stepChanged(const orvane::Uuid& projectID);

private:
    using Job = std::function<void(std::function<void()> finished)>;
    void setStep(const Uuid& projectID, Step step);
    void runSetup(std::shared_ptr<struct CreationRun> run, std::size_t index);
    // One merge or removal of the project at a time.
    void enqueue(const Uuid& projectID, Job job);
    void next(const Uuid& projectID);

    Options options_;
    Git::Runner git_;
    std::unordered_map<Uuid, std::vector<WorktreeEntry>> entries_;
    std::unordered_map<Uuid, Step> steps_;
    std::unordered_map<Uuid, std::deque<Job>> queues_;
    std::unordered_set<Uuid> running_;
};

namespace WorktreeFiles {
// Names and sizes of a folder's top-level entries (the items themselves,
// links not followed; 0 when unreadable).
struct Listing {
    std::vector<std::string> names;
    std::unordered_map<std::string, long long> sizes;
};
[[nodiscard]] Listing topLevelEntries(const std::string& folder);
// Copies each name whole unless something is already at the target.
// Symbolic links stay links, anywhere in the tree, mode bits are kept, and
// nothing is overwritten. Failures skip to the next name.
void copy(const std::vector<std::string>& names, const std::string& from, const std::string& to);
}  // namespace WorktreeFiles

}  // namespace orvane
