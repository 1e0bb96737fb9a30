/*
 * Starts git for one call at a time on the calling thread and turns whatever came of it into an
 * Output. Both run overloads meet in the longer one, which has the arguments guarded before
 * runGuarded builds the child request and maps its outcome. The queries sit on top of run and read
 * its status first, so a failed run becomes their fallback answer. The free functions at the end
 * move a Runner of their own into a task on one shared pool.
 */
#include "app/git/git.hpp"


#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <array>

#include "app/platform/child_process.hpp"
#include "core/foundation/text.hpp"
#include "core/git/git_arguments.hpp"

namespace orvane::Git {

namespace {

// Replaced by the values below whatever the application's environment holds.
constexpr std::array<std::string_view, 3> additions{"GIT_TERMINAL_PROMPT=0", "GIT_OPTIONAL_LOCKS=0", "GIT_EDITOR=true"};

// Each would make git act on another repository, index or object store than
// the folder it is given.
constexpr std::array<std::string_view, 8> repositorySelectors{
    "GIT_DIR",          "GIT_WORK_TREE",  "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",   "GIT_NAMESPACE",  "GIT_PREFIX"};

// An entry without an equals sign is its own key, as find then gives npos and substr takes
// everything; "PATH=/bin" gives "PATH".
std::string_view keyOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Sets each "KEY=value" of `overrides`, replacing an entry of the same key.
void setEntries(std::vector<std::string>& environment, std::span<const std::string_view> overrides) {
    for (std::string_view entry : overrides) {
        const std::string_view key = keyOf(entry);
        // Old entries go before the new one is added, or the key would stand twice and the child
        // could read either. The key views the override, not the vector, so erasing strings here
        // leaves it valid.
        std::erase_if(environment, [key](const std::string& e) { return keyOf(e) == key; });
        environment.emplace_back(entry);
    }
}

std::string trimmed(std::string_view s) { return std::string(text::trimWhitespace(s)); }

}  // namespace

std::vector<std::string> childEnvironment(std::span<const std::string> inherited) {
    std::vector<std::string> out;
    out.reserve(inherited.size() + additions.size());
    for (const std::string& entry : inherited) {
        const std::string_view key = keyOf(entry);
        // Whole names are compared, so GIT_DIR=/x is dropped while a longer name that merely
        // begins with GIT_DIR stays.
        if (std::ranges::find(repositorySelectors, key) != repositorySelectors.end()) continue;
        out.push_back(entry);
    }
    // Last, so that an inherited GIT_EDITOR=vi ends up as GIT_EDITOR=true.
    setEntries(out, additions);
    return out;
}

Runner::Runner(std::span<const std::string> inherited, std::chrono::milliseconds timeLimit)
    : environment_(childEnvironment(inherited)), timeLimit_(timeLimit) {}

Output Runner::run(const std::vector<std::string>& arguments, const std::string& folder) const {
    return run(arguments, folder, Extra{});
}

Output Runner::run(const std::vector<std::string>& arguments, const std::string& folder, const Extra& extra) const {
    // A display call empties every filter driver the configuration names,
    // which one call of git's own configuration reader lists first.
    std::vector<std::string> drivers;
    if (GitArguments::needsFilterDrivers(arguments)) {
        // This goes to runGuarded directly, since going through run would check the query for
        // drivers again. value() relies on guarded accepting the fixed query with no drivers and
        // would throw otherwise.
        const Output names =
            runGuarded(GitArguments::guarded(GitArguments::filterDriverQuery(), {}).value(), folder, {extra.environment, {}});
        if (names.status == -1) return names;
        drivers = GitArguments::filterDrivers(names.text);
    }
    const auto guarded = GitArguments::guarded(arguments, drivers);
    if (!guarded) return {-1, {}, std::string(refusedFilterError)};
    return runGuarded(*guarded, folder, extra);
}

Output Runner::runGuarded(const std::vector<std::string>& arguments, const std::string& folder, const Extra& extra) const {
    ChildRequest request;
    // Started directly from PATH: through /usr/bin/env a missing git would
    // look like an exit with status 127.
    request.argv.reserve(arguments.size() + 1);
    request.argv.emplace_back("git");
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = environment_;
    if (!extra.environment.empty()) {
        // Extras go on after the fixed entries and are not filtered, so they can replace one of
        // those or set a variable childEnvironment drops. They land in the request's copy, which
        // keeps environment_ the same for the next run.
        std::vector<std::string_view> views(extra.environment.begin(), extra.environment.end());
        setEntries(*request.environment, views);
    }
    request.folder = folder;
    request.timeLimit = timeLimit_;
    request.killGrace = terminateGrace;
    request.outputCap = outputCap;
    request.input = extra.input;

    ChildResult result = runChild(request);
    switch (result.outcome) {
        case ChildResult::Outcome::exited:
            return {result.exitStatus, extra.rawOutput ? std::move(result.output) : text::repairUtf8(result.output),
                    text::repairUtf8(result.errorOutput)};
        case ChildResult::Outcome::timedOut: return {-1, {}, std::string(timedOutError)};
        case ChildResult::Outcome::outputTooLarge: return {-1, {}, std::string(outputTooLargeError)};
        case ChildResult::Outcome::startFailed: break;
    }
    return {-1, {}, std::string(notFoundError)};
}

std::string Runner::baseBranch(const std::string& folder) const {
    // Filled at first use and kept for this call, so the local branches are listed at most once;
    // an empty optional means not asked yet, an empty set means asked and none found.
    std::optional<std::set<std::string>> locals;
    auto localNames = [&]() -> const std::set<std::string>& {
        if (!locals) locals = localBranches(folder);
        return *locals;
    };
    if (Output head = run({"symbolic-ref", "--short", "refs/remotes/origin/HEAD"}, folder); head.status == 0) {
        // Only the remote's name goes: origin/release/2 is release/2.
        const std::string ref = trimmed(head.text);
        // With "origin/release/2" the slash is at 6 and the name becomes "release/2". A ref with
        // no slash, or nothing after it, falls through to the fixed names.
        const std::size_t slash = ref.find('/');
        if (slash != std::string::npos && slash + 1 < ref.size()) {
            const std::string name = ref.substr(slash + 1);
            if (localNames().contains(name)) return name;
            // The symbolic ref can name a remote branch that is gone, so the ref is looked up
            // before "origin/x" is given out; if it is not there, the bare name is returned.
            const Output remote = run({"rev-parse", "--verify", "--quiet", "refs/remotes/" + ref}, folder);
            return remote.status == 0 ? ref : name;
        }
    }
    for (const char* name : {"main", "master", "develop"})
        if (localNames().contains(name)) return name;
    if (auto current = currentBranch(folder)) return *current;
    return "main";
}

std::optional<std::string> Runner::currentBranch(const std::string& folder) const {
    const Output out = run({"rev-parse", "--abbrev-ref", "HEAD"}, folder);
    if (out.status != 0) return std::nullopt;
    std::string name = trimmed(out.text);
    // On a detached HEAD git prints the word HEAD instead of a branch name.
    if (name.empty() || name == "HEAD") return std::nullopt;
    return name;
}

std::set<std::string> Runner::localBranches(const std::string& folder) const {
    // lstrip=2 rather than the short name, which a tag of the same name
    // turns into "heads/main".
    const Output out = run({"for-each-ref", "--format=%(refname:lstrip=2)", "refs/heads"}, folder);
    std::set<std::string> names;
    if (out.status != 0) return names;
    std::string_view rest = out.text;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::string_view piece = rest.substr(0, lf);
        if (!piece.empty()) names.emplace(piece);
        // The last piece may lack a newline: substr then takes all of the rest, and without this
        // break npos + 1 would wrap to 0, remove nothing and loop for good.
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return names;
}

bool Runner::hasUncommittedChanges(const std::string& folder) const {
    const Output out = run({"status", "--porcelain"}, folder);
    return out.status == 0 && !text::trimWhitespace(out.text).empty();
}

bool Runner::isAncestor(const std::string& candidate, const std::string& descendant, const std::string& folder) const {
    // Git exits 0 for yes, 1 for no and otherwise on an error, so an unknown ref reads as no. A
    // commit is its own ancestor.
    return run({"merge-base", "--is-ancestor", candidate, descendant}, folder).status == 0;
}

QThreadPool* pool() {
    // Never destroyed: waiting for a run at exit would hold the quit up.
    static QThreadPool* const instance = [] {
        auto* p = new QThreadPool;
        // At most 16 tasks run at once; further ones wait in the pool's queue, and that wait is
        // not part of a run's time limit.
        p->setMaxThreadCount(16);
        return p;
    }();
    return instance;
}

QFuture<Output> run(Runner runner, std::vector<std::string> arguments, std::string folder) {
    return QtConcurrent::run(pool(), [runner = std::move(runner), arguments = std::move(arguments),
                                      folder = std::move(folder)] { return runner.run(arguments, folder); });
}

QFuture<std::string> baseBranch(Runner runner, std::string folder) {
    return QtConcurrent::run(pool(), [runner = std::move(runner), folder = std::move(folder)] { return runner.baseBranch(folder); });
}

QFuture<std::optional<std::string>> currentBranch(Runner runner, std::string folder) {
    return QtConcurrent::run(pool(),
                             [runner = std::move(runner), folder = std::move(folder)] { return runner.currentBranch(folder); });
}

QFuture<std::set<std::string>> localBranches(Runner runner, std::string folder) {
    return QtConcurrent::run(pool(),
                             [runner = std::move(runner), folder = std::move(folder)] { return runner.localBranches(folder); });
}

QFuture<bool> hasUncommittedChanges(Runner runner, std::string folder) {
    return QtConcurrent::run(
        pool(), [runner = std::move(runner), folder = std::move(folder)] { return runner.hasUncommittedChanges(folder); });
}

QFuture<bool> isAncestor(Runner runner, std::string candidate, std::string descendant, std::string folder) {
    return QtConcurrent::run(pool(), [runner = std::move(runner), candidate = std::move(candidate),
                                      descendant = std::move(descendant),
                                      folder = std::move(folder)] { return runner.isAncestor(candidate, descendant, folder); });
}

}  // namespace orvane::Git
