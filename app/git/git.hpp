// The one way the review and the worktree features run git. A run starts git
// from the PATH of the environment it is handed (the application's) with an
// argument vector (never a shell), in a given folder, with that environment
// minus the variables that would point git at another repository, plus three
// that keep it from prompting, taking optional locks or opening an editor.
// Pathspecs are always literal; no call runs an external diff, textconv or
// fsmonitor, and one that only reads for display runs no filter driver
// (core/git/git_arguments). A run never fails: a git that cannot start, or
// that outlives its time limit, comes back as status -1 with a fixed text.
// The queries turn every failure into a neutral answer (no branch, an empty
// set, false).
//
// The blocking forms (Runner) are for worker threads; the asynchronous ones
// run them on git's own thread pool and hand back a QFuture, which
// `whenReady` delivers on the caller's thread.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <chrono>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QThreadPool;

namespace orvane::Git {

struct Output {
    int status = -1;    // git's exit status; -1 when it did not start or timed out
    std::string text;   // standard output, invalid UTF-8 replaced by U+FFFD; empty on -1
    std::string error;  // standard error, or one of the texts below
    bool operator==(const Output&) const = default;
};

inline constexpr std::string_view notFoundError = "git introuvable";
inline constexpr std::string_view timedOutError = "git: délai dépassé";
// Past the output cap git is stopped; a diff that large cannot be reviewed.
inline constexpr std::string_view outputTooLargeError = "git: sortie trop volumineuse";
// A filter driver whose name cannot be turned off on the command line.
inline constexpr std::string_view refusedFilterError = "git: filtre refusé";

inline constexpr std::chrono::milliseconds defaultTimeLimit{30000};
// After the limit git gets a terminate request, then this long before a kill.
inline constexpr std::chrono::milliseconds terminateGrace{2000};
inline constexpr std::size_t outputCap = std::size_t{256} << 20;

// The environment a git child gets from an inherited one ("KEY=value").
[[nodiscard]] std::vector<std::string> childEnvironment(std::span<const std::string> inherited);

// Runs git synchronously, on any thread; copies are cheap enough to hand to
// a worker.
class Runner {
public:
    // `inherited`: the environment git starts from ("KEY=value"), the
    // application's own (AppEnvironment::processEnvironment).
    explicit Runner(std::span<const std::string> inherited, std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // For runs that need more than the arguments: variables set on top of
    // the child's environment, and bytes for its standard input.
    struct Extra {
        std::vector<std::string> environment;
        std::string input;
        // Standard output byte for byte, for paths that go back to git.
        bool rawOutput = false;
    };

    // `arguments` without the leading "git".
    [[nodiscard]] Output run(const std::vector<std::string>& arguments, const std::string& folder) const;
    [[nodiscard]] Output run(const std::vector<std::string>& arguments, const std::string& folder, const Extra& extra) const;

    // origin/HEAD's branch, else the first of main, master, develop, else the
    // current branch, else "main". Never empty. When origin/HEAD names a
    // branch with no local copy, the answer is the remote one ("origin/x").
    [[nodiscard]] std::string baseBranch(const std::string& folder) const;
    // None when HEAD is detached or git fails.
    [[nodiscard]] std::optional<std::string> currentBranch(const std::string& folder) const;
    [[nodiscard]] std::set<std::string> localBranches(const std::string& folder) const;
    // Changed, staged or untracked files; false when git fails.
    [[nodiscard]] bool hasUncommittedChanges(const std::string& folder) const;
    [[nodiscard]] bool isAncestor(const std::string& candidate, const std::string& descendant, const std::string& folder) const;

    [[nodiscard]] std::chrono::milliseconds timeLimit() const { return timeLimit_; }

private:
    [[nodiscard]] Output runGuarded(const std::vector<std::string>& arguments, const std::string& folder,
                                    const Extra& extra) const;

    std::vector<std::string> environment_;
    std::chrono::milliseconds timeLimit_;
};

// The pool the asynchronous forms run on: git runs block a thread for up to
// the time limit, so they keep off the application's shared pool.
[[nodiscard]] QThreadPool* pool();

// The runner's forms on the pool.
[[nodiscard]] QFuture<Output> run(Runner runner, std::vector<std::string> arguments, std::string folder);
[[nodiscard]] QFuture<std::string> baseBranch(Runner runner, std::string folder);
[[nodiscard]] QFuture<std::optional<std::string>> currentBranch(Runner runner, std::string folder);
[[nodiscard]] QFuture<std::set<std::string>> localBranches(Runner runner, std::string folder);
[[nodiscard]] QFuture<bool> hasUncommittedChanges(Runner runner, std::string folder);
[[nodiscard]] QFuture<bool> isAncestor(Runner runner, std::string candidate, std::string descendant, std::string folder);

// Calls `done(result)` on `context`'s thread once `future` has finished;
// never when `context` is destroyed first.
template <typename T, typename Done>
void whenReady(const QFuture<T>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        // Taken, not copied: a parsed diff can hold many megabytes.
        done(watcher->future().takeResult());
    });
    watcher->setFuture(future);
}

}  // namespace orvane::Git
