// Task worktrees without Qt, files or processes: git's porcelain worktree
// list read into records, the verdict on removing one, and the plan of a new
// task worktree (branch, folder, local files to copy, ports moved aside,
// environment overrides, setup commands) from a line of task text and facts
// the caller gathered. Everything is a value or a pure function; the plan
// runs on every keystroke of the new-task sheet, so it never touches the
// disk and looks names up in sets built once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane {

struct WorktreeEntry {
    std::string path;
    std::optional<std::string> head;
    std::optional<std::string> branch;  // short name; none when detached or bare
    bool isBare = false;
    bool isDetached = false;
    bool isLocked = false;
    std::optional<std::string> lockReason;
    bool isPrunable = false;  // git considers its folder gone
    std::optional<std::string> prunableReason;
    bool isMain = false;  // the repository's main checkout
    bool operator==(const WorktreeEntry&) const = default;
};

enum class RemovalConcern {
    mainWorktree,
    bareRepository,
    locked,
    uncommittedChanges,
    detachedHead,
    unmergedBranch,
    ignoredFiles,
};
[[nodiscard]] std::string_view rawValue(RemovalConcern concern);

struct RemovalVerdict {
    enum class Kind { needsConfirmation, blocked, safe };
    Kind kind = Kind::safe;
    std::optional<RemovalConcern> concern;  // set for needsConfirmation and blocked
    // What a confirmation must name beside its concern: the branch's commits
    // that no base holds (with the tip they were counted at, so that a
    // confirmation covers those commits and no later one), and the ignored
    // files a removal would delete that the source checkout does not hold.
    std::int64_t commitsLost = 0;
    std::optional<std::string> branchTip;
    std::vector<std::string> ignoredFiles;
    bool operator==(const RemovalVerdict&) const = default;

    [[nodiscard]] static RemovalVerdict confirm(RemovalConcern c) { return {Kind::needsConfirmation, c}; }
    [[nodiscard]] static RemovalVerdict block(RemovalConcern c) { return {Kind::blocked, c}; }
    [[nodiscard]] static RemovalVerdict safe() { return {}; }
};

struct WorktreePlan {
    std::string branch;
    std::string path;
    std::string baseBranch;
    std::vector<std::string> filesToCopy;  // top-level names, candidate order
    // One slot per base port; a slot that found no free port is empty, so
    // the slots after it keep their numbers.
    std::vector<std::optional<int>> ports;
    std::map<std::string, std::string> envOverrides;  // "PORT", "PORT_2"... of moved ports
    std::vector<std::string> setupCommands;
    bool operator==(const WorktreePlan&) const = default;
};

namespace Worktree {

inline constexpr std::string_view branchPrefix = "orvane/";
inline constexpr std::size_t maxBranchLeafLength = 40;
inline constexpr std::string_view fallbackBranchLeaf = "task";
inline constexpr std::string_view containerDirectoryName = ".orvane-worktrees";
inline constexpr int defaultBasePort = 3000;
inline constexpr long long defaultMaxCopyBytes = 2097152;

[[nodiscard]] std::vector<WorktreeEntry> parseWorktreeList(std::string_view text);

[[nodiscard]] RemovalVerdict removalIsSafe(const WorktreeEntry& entry, bool hasUncommittedChanges, bool isMerged);

// What a removal would take with it, as git and the folders say.
struct RemovalFacts {
    bool hasUncommittedChanges = false;
    bool isMerged = false;
    std::int64_t commitsNotInBase = 0;
    std::optional<std::string> branchTip;
    // Ignored files and folders of the worktree that the source checkout
    // lacks or holds with other contents.
    std::vector<std::string> ignoredOnlyHere;
};
// removalIsSafe, and then: a removal that would delete such ignored files
// asks first; every confirmation carries the commits and files it would lose.
[[nodiscard]] RemovalVerdict removalVerdict(const WorktreeEntry& entry, const RemovalFacts& facts);
// Whether the branch may go with its worktree: merged into the base, or the
// user confirmed the loss of exactly the commits it now has.
[[nodiscard]] bool mayDeleteBranch(bool isMerged, const std::optional<std::string>& currentTip,
                                   const std::optional<RemovalVerdict>& confirmed);

// The branch leaf of a task text: folded to ASCII lower case, runs of
// anything else made one "-", at most `maxLeafLength` characters, no
// leading or trailing "-", "." or "_", never ending in ".lock"; "task" when
// nothing is left.
[[nodiscard]] std::string branchLeaf(std::string_view task, std::size_t maxLeafLength);
// prefix + leaf, with "-2", "-3"... when taken; leaf and suffix stay within
// `maxLeafLength`.
[[nodiscard]] std::string branchName(std::string_view task, const std::set<std::string>& existing,
                                     std::string_view prefix = branchPrefix,
                                     std::size_t maxLeafLength = maxBranchLeafLength);

// <parent of the repository>/.orvane-worktrees/<repository name>/<branch leaf>,
// or <container>/<repository name>/<branch leaf>.
[[nodiscard]] std::string worktreePath(std::string_view repositoryPath, std::string_view branch,
                                       const std::optional<std::string>& container = std::nullopt);

// One slot per count: the first port from the slot's base (at least 1024)
// not taken and not given to an earlier slot; empty when none is left
// below 65536.
[[nodiscard]] std::vector<std::optional<int>> allocatePorts(const std::vector<int>& base,
                                                            const std::unordered_set<int>& taken, int count);
[[nodiscard]] std::map<std::string, std::string> envOverrides(const std::vector<std::optional<int>>& ports,
                                                              const std::vector<int>& original);

[[nodiscard]] std::vector<std::string> filesToCopy(const std::vector<std::string>& candidates,
                                                   const std::unordered_map<std::string, long long>& sizes,
                                                   long long maxBytes);

[[nodiscard]] std::vector<std::string> setupCommands(const std::vector<std::string>& topLevelEntries);

struct ProjectFiles {
    bool packageJSON = false;
    std::optional<std::string> lockfile;
    bool podfile = false, cargoToml = false, goMod = false, requirementsTxt = false, pyprojectToml = false,
         uvLock = false, gemfile = false;
};
[[nodiscard]] std::vector<std::string> setupCommands(const ProjectFiles& files);

struct PlanInput {
    std::string task;
    std::string repositoryPath;
    std::string baseBranch;
    std::vector<std::string> topLevelEntries;
    std::unordered_map<std::string, long long> entrySizes;
    std::set<std::string> existingBranches;
    std::vector<int> basePorts{defaultBasePort};
    std::unordered_set<int> takenPorts;
    std::optional<std::string> container;
    long long maxCopyBytes = defaultMaxCopyBytes;
};
[[nodiscard]] WorktreePlan plan(const PlanInput& input);

}  // namespace Worktree

}  // namespace orvane
