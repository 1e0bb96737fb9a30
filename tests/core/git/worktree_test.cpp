/*
 * Pins down the rules for planning, listing and removing git worktrees by calling the functions of
 * Worktree with literal inputs and comparing complete results. One group covers reading the
 * worktree list and judging whether an entry and its branch may go. Another covers the pieces of a
 * new worktree: branch name, folder, ports, files to copy and setup commands. The last test feeds
 * one input through plan and checks that those pieces agree, for instance that a numbered branch
 * also numbers the folder. No test creates a repository or a file.
 */
#include "core/git/worktree.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Kind = RemovalVerdict::Kind;

// A blank line ends a block, but the last block here ends with the text itself, so the parser must
// also keep an entry that no blank line closes. The second block uses CRLF line ends.
TEST(WorktreeList, ReadsBlocksDetachedLockedAndPrunable) {
    const auto entries = Worktree::parseWorktreeList(
        "worktree /work/shop\nHEAD a1b2\nbranch refs/heads/main\n\n"
        "worktree /work/.orvane-worktrees/shop/fix\r\nHEAD c3d4\r\ndetached\r\n\r\n"
        "worktree /work/.orvane-worktrees/shop/x\nbranch refs/heads/orvane/x\nlocked\n"
        "prunable gitdir file points to non-existent location");
    ASSERT_EQ(entries.size(), 3u);
    // The first block of the list is the main worktree. Its branch is stored without the
    // "refs/heads/" prefix.
    EXPECT_TRUE(entries[0].isMain);
    EXPECT_EQ(entries[0].branch, "main");
    EXPECT_EQ(entries[0].head, "a1b2");
    EXPECT_FALSE(entries[1].isMain);
    EXPECT_TRUE(entries[1].isDetached);
    // A detached entry has no branch at all rather than an empty one. The exact path below also
    // proves that the carriage return was stripped.
    EXPECT_EQ(entries[1].branch, std::nullopt);
    EXPECT_EQ(entries[1].path, "/work/.orvane-worktrees/shop/fix");
    EXPECT_TRUE(entries[2].isLocked);
    // A bare "locked" line sets the flag but gives no reason, while "prunable" followed by text
    // gives both.
    EXPECT_EQ(entries[2].lockReason, std::nullopt);
    EXPECT_EQ(entries[2].branch, "orvane/x");
    EXPECT_TRUE(entries[2].isPrunable);
    EXPECT_EQ(entries[2].prunableReason, "gitdir file points to non-existent location");
}

// Lines before the first "worktree" line belong to no entry and are dropped. A "worktree" line
// without a path opens no entry either, so two remain.
TEST(WorktreeList, BareFirstMeansNoMainAndStrayLinesAreIgnored) {
    const auto entries = Worktree::parseWorktreeList(
        "HEAD ffff\nbranch refs/heads/stray\n"
        "worktree /srv/repo.git\nbare\n\nworktree /srv/a\nHEAD 1\nbranch refs/heads/a\n\nworktree\nHEAD 2\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isBare);
    // A bare first entry is not main, and the role does not pass on to the next entry.
    EXPECT_FALSE(entries[0].isMain);
    EXPECT_FALSE(entries[1].isMain);
    EXPECT_EQ(entries[1].branch, "a");
}

TEST(WorktreeVerdict, FirstMatchingRuleWins) {
    WorktreeEntry task;
    task.path = "/w/x";
    task.branch = "orvane/x";
    // Each row gets its own changed copy of task, so a flag set for one row cannot leak into
    // another.
    auto with = [&](auto change) {
        WorktreeEntry e = task;
        change(e);
        return e;
    };
    struct Case {
        const char* name;
        WorktreeEntry entry;
        bool changes, merged;
        RemovalVerdict expected;
    };
    // Several rows satisfy more than one rule, which fixes the order: main comes before locked,
    // locked before changes, changes before prunable, and prunable before unmerged. A prunable
    // entry with nothing uncommitted is therefore safe even when its branch is unmerged. A missing
    // branch counts as a detached head even if the flag is not set.
    const Case cases[] = {
        {"main and locked", with([](auto& e) { e.isMain = e.isLocked = true; }), false, true,
         RemovalVerdict::block(RemovalConcern::mainWorktree)},
        {"bare", with([](auto& e) { e.isBare = true; }), false, true,
         RemovalVerdict::block(RemovalConcern::bareRepository)},
        {"locked with changes", with([](auto& e) { e.isLocked = true; }), true, true,
         RemovalVerdict::block(RemovalConcern::locked)},
        {"prunable with changes", with([](auto& e) { e.isPrunable = true; }), true, false,
         RemovalVerdict::confirm(RemovalConcern::uncommittedChanges)},
        {"prunable unmerged", with([](auto& e) { e.isPrunable = true; }), false, false, RemovalVerdict::safe()},
        {"detached", with([](auto& e) { e.isDetached = true; }), false, true,
         RemovalVerdict::confirm(RemovalConcern::detachedHead)},
        {"no branch", with([](auto& e) { e.branch.reset(); }), false, true,
         RemovalVerdict::confirm(RemovalConcern::detachedHead)},
        {"merged", task, false, true, RemovalVerdict::safe()},
        {"unmerged", task, false, false, RemovalVerdict::confirm(RemovalConcern::unmergedBranch)},
    };
    for (const Case& c : cases) EXPECT_EQ(Worktree::removalIsSafe(c.entry, c.changes, c.merged), c.expected) << c.name;
}

// A confirmation names what it would lose; the branch goes only merged or
// with the very commits the user saw counted.
TEST(WorktreeRemoval, ConfirmationsCarryTheLossAndTheBranchGoesOnlyWhenItMay) {
    WorktreeEntry task;
    task.path = "/r/.orvane-worktrees/fix";
    task.branch = "orvane/fix";
    const std::vector<std::string> ignored{".env", "dev.db", "cache/"};
    // The facts are, in order: uncommitted changes, merged, commits that would be lost, branch tip
    // and ignored files.
    const Worktree::RemovalFacts dirty{true, false, 3, "abc", ignored};
    // Three things would be lost here, but the verdict names one concern, the uncommitted changes.
    // The commits and ignored files travel along in the other fields, so one question can show
    // everything.
    RemovalVerdict expected = RemovalVerdict::confirm(RemovalConcern::uncommittedChanges);
    expected.commitsLost = 3;
    expected.branchTip = "abc";
    expected.ignoredFiles = ignored;
    EXPECT_EQ(Worktree::removalVerdict(task, dirty), expected);

    // Merged and clean but for ignored files: asked, nothing about commits.
    RemovalVerdict onlyFiles = RemovalVerdict::confirm(RemovalConcern::ignoredFiles);
    // The facts below hold the tip "abc", yet the expected verdict leaves commitsLost and
    // branchTip at their defaults, since a merged branch loses no commits.
    onlyFiles.ignoredFiles = ignored;
    EXPECT_EQ(Worktree::removalVerdict(task, {false, true, 0, "abc", ignored}), onlyFiles);
    EXPECT_EQ(Worktree::removalVerdict(task, {false, true, 0, "abc", {}}), RemovalVerdict::safe());
    WorktreeEntry locked = task;
    locked.isLocked = true;
    // A block equals the plain verdict and carries none of the losses in dirty, because there is
    // nothing to confirm.
    EXPECT_EQ(Worktree::removalVerdict(locked, dirty), RemovalVerdict::block(RemovalConcern::locked));

    const std::optional<RemovalVerdict> confirmed = expected;
    struct Case {
        const char* name;
        bool merged;
        std::optional<std::string> tip;
        std::optional<RemovalVerdict> confirmed;
        bool deletes;
    };
    // An unmerged branch goes only if its present tip equals the tip in the confirmation. With
    // "def" against a confirmed "abc" the user has not seen the newest commit, so the branch
    // stays. A confirmation without a tip, or a branch whose tip is unknown, never counts as a
    // match.
    const Case cases[] = {
        {"merged, unasked", true, "abc", std::nullopt, true},
        {"the confirmed commits", false, "abc", confirmed, true},
        {"a commit made since", false, "def", confirmed, false},
        {"unmerged, unasked", false, "abc", std::nullopt, false},
        {"a confirmation of changes only", false, "abc", RemovalVerdict::confirm(RemovalConcern::uncommittedChanges),
         false},
        {"no tip", false, std::nullopt, confirmed, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Worktree::mayDeleteBranch(c.merged, c.tip, c.confirmed), c.deletes) << c.name;
}

TEST(WorktreeBranch, LeafFromTaskText) {
    // Accents and full-width letters fold to plain ASCII, and a run of other characters becomes
    // one "-", while underscores stay. Git refuses a ref name ending in ".lock", so that ending
    // goes in either case and repeatedly: "x.lock.LOCK-" loses the "-", then ".LOCK", then
    // ".lock". A text with nothing usable left becomes "task".
    const std::pair<const char*, const char*> cases[] = {
        {"Fix login on mobile!", "orvane/fix-login-on-mobile"},
        {"???", "orvane/task"},
        {"", "orvane/task"},
        {"Update yarn.lock", "orvane/update-yarn"},
        {"Ça marche", "orvane/ca-marche"},
        {"a__b", "orvane/a__b"},
        {"a - . b", "orvane/a-b"},
        {"Ｆｕｌｌ　width", "orvane/full-width"},
        {"x.lock.LOCK-", "orvane/x"},
        {"feature/sub thing", "orvane/feature-sub-thing"},
    };
    for (const auto& [task, branch] : cases) EXPECT_EQ(Worktree::branchName(task, {}), branch) << task;
}

TEST(WorktreeBranch, SuffixesStayWithinTheLimit) {
    // Numbering starts at 2 for the first clash and climbs until a name is free.
    std::set<std::string> taken{"orvane/fix-login-on-mobile"};
    EXPECT_EQ(Worktree::branchName("Fix login on mobile!", taken), "orvane/fix-login-on-mobile-2");
    taken.insert("orvane/fix-login-on-mobile-2");
    EXPECT_EQ(Worktree::branchName("Fix login on mobile!", taken), "orvane/fix-login-on-mobile-3");

    const std::string sixty(60, 'a');
    // Seven is the length of "orvane/", so leaf is the part the limit applies to.
    const std::string leaf = Worktree::branchName(sixty, {}).substr(7);
    EXPECT_EQ(leaf, std::string(40, 'a'));
    // The limit of 40 includes the suffix: 38 letters plus "-2". Adding the suffix to the full
    // leaf would give 42.
    EXPECT_EQ(Worktree::branchName(sixty, {"orvane/" + leaf}), "orvane/" + std::string(38, 'a') + "-2");

    // A cut that ends in "-" loses it before the suffix.
    const std::string task = std::string(37, 'b') + " cdef";
    // The leaf is cut to 40 characters, 37 "b" and "-cd". Making room for "-2" cuts it to 38,
    // which leaves a "-" at the end; without trimming, the name would end in "--2".
    const std::string full = Worktree::branchName(task, {});
    EXPECT_EQ(Worktree::branchName(task, {full}), "orvane/" + std::string(37, 'b') + "-2");
}

TEST(WorktreeFolder, BesideTheRepository) {
    struct Case {
        const char* repo;
        std::optional<std::string> container;
        const char* expected;
    };
    // The folder is the container, the repository name and the branch without its "orvane/"
    // prefix. Without a given container it is ".orvane-worktrees" in the repository's parent,
    // which is "." for a bare name. The root has no name of its own, so "repo" stands in. Trailing
    // slashes on either path change nothing.
    const Case cases[] = {
        {"/work/shop", std::nullopt, "/work/.orvane-worktrees/shop/fix-login"},
        {"/work/shop/", std::nullopt, "/work/.orvane-worktrees/shop/fix-login"},
        {"shop", std::nullopt, "./.orvane-worktrees/shop/fix-login"},
        {"/", std::nullopt, "/.orvane-worktrees/repo/fix-login"},
        {"/shop", std::nullopt, "/.orvane-worktrees/shop/fix-login"},
        {"/work/shop", std::string("/tmp/wt/"), "/tmp/wt/shop/fix-login"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Worktree::worktreePath(c.repo, "orvane/fix-login", c.container), c.expected) << c.repo;
}

TEST(WorktreePorts, MovedAsideWithOneSlotEach) {
    using Ports = std::vector<std::optional<int>>;
    // The arguments are the preferred ports, the taken ports and the number of slots. The search
    // climbs from the preferred port, so 3000 and 3001 being taken gives 3002.
    EXPECT_EQ(Worktree::allocatePorts({3000}, {3000, 3001}, 1), Ports{3002});
    // Ports below 1024 are not handed out, so a preference for 80 starts there.
    EXPECT_EQ(Worktree::allocatePorts({80}, {}, 1), Ports{1024});
    // A port given to one slot counts as taken for the next, so two equal preferences still get
    // different ports.
    EXPECT_EQ(Worktree::allocatePorts({3000, 3000}, {}, 2), (Ports{3000, 3001}));
    // Nothing lies above 65535, so the slot stays but is empty; the search does not wrap round.
    EXPECT_EQ(Worktree::allocatePorts({65535}, {65535}, 1), Ports{std::nullopt});
    EXPECT_TRUE(Worktree::allocatePorts({3000}, {}, 0).empty());

    using Env = std::map<std::string, std::string>;
    EXPECT_EQ(Worktree::envOverrides(Worktree::allocatePorts({3000}, {3000, 3001}, 1), {3000}), (Env{{"PORT", "3002"}}));
    // Only a port that differs from the preferred one needs an override. The first slot kept 3000,
    // so there is no "PORT" key, and the second still uses its own number.
    EXPECT_EQ(Worktree::envOverrides(Worktree::allocatePorts({3000, 3000}, {}, 2), {3000, 3000}),
              (Env{{"PORT_2", "3001"}}));
    // A slot without a port does not shift the next slot's key.
    const Ports gap = Worktree::allocatePorts({65535, 4000}, {65535, 4000}, 2);
    EXPECT_EQ(gap, (Ports{std::nullopt, 4001}));
    EXPECT_EQ(Worktree::envOverrides(gap, {65535, 4000}), (Env{{"PORT_2", "4001"}}));
}

TEST(WorktreeFiles, LocalFilesOnlyAndTheSizeBoundary) {
    // The list mixes real local files with templates, dependency folders in two spellings, an
    // ordinary file and a repeated ".env". Template endings are recognised in any case, as
    // ".env.Sample" shows, and each result appears once, without its trailing slash.
    const std::vector<std::string> candidates{".env",         ".env.local", ".env.example", ".ENV",   "node_modules",
                                              "NODE_MODULES", ".npmrc",     "README.md",    "certs/", ".env.Sample",
                                              ".env"};
    using Names = std::vector<std::string>;
    EXPECT_EQ(Worktree::filesToCopy(candidates, {}, Worktree::defaultMaxCopyBytes),
              (Names{".env", ".env.local", ".npmrc", "certs"}));
    // The limit is inclusive: 2097152 bytes are still copied, one more is not. A file with no
    // entry in the size map is kept.
    EXPECT_EQ(Worktree::filesToCopy(candidates, {{".env.local", 2097153}}, Worktree::defaultMaxCopyBytes),
              (Names{".env", ".npmrc", "certs"}));
    EXPECT_EQ(Worktree::filesToCopy(candidates, {{".env.local", 2097152}}, Worktree::defaultMaxCopyBytes),
              (Names{".env", ".env.local", ".npmrc", "certs"}));
    // The size is found even though the name is listed with a slash, and 9 exceeds the limit of 8.
    EXPECT_EQ(Worktree::filesToCopy({"certs/"}, {{"certs/", 9}}, 8), Names{});
}

TEST(WorktreeSetup, CommandsFromTheTopLevelFiles) {
    using Commands = std::vector<std::string>;
    // One command is chosen per ecosystem, by its lock file: pnpm wins over npm, and uv over
    // requirements.txt. A lock file without package.json gives nothing, and names are
    // case-sensitive. The last row shows that the order of commands is fixed and does not follow
    // the order of the entries.
    const std::pair<std::vector<std::string>, Commands> cases[] = {
        {{"package.json", "package-lock.json", "pnpm-lock.yaml"}, {"pnpm install"}},
        {{"package.json"}, {"npm install"}},
        {{"package.json/", "package-lock.json"}, {"npm ci || npm install"}},
        {{"package.json", "bun.lock"}, {"bun install"}},
        {{"Package.json", "yarn.lock"}, {}},
        {{"yarn.lock"}, {}},
        {{"uv.lock", "pyproject.toml", "requirements.txt"}, {"uv sync"}},
        {{"requirements.txt"}, {"python3 -m pip install -r requirements.txt"}},
        {{"Gemfile", "go.mod", "Cargo.toml", "Podfile"}, {"pod install", "cargo fetch", "go mod download", "bundle install"}},
    };
    // entries[0] labels a failure, so each row needs at least one entry.
    for (const auto& [entries, expected] : cases) EXPECT_EQ(Worktree::setupCommands(entries), expected) << entries[0];
}

TEST(WorktreePlan, PutsThePartsTogether) {
    Worktree::PlanInput input;
    input.task = "Add dark mode";
    input.repositoryPath = "/home/u/shop";
    input.baseBranch = "main";
    input.topLevelEntries = {"package.json", "yarn.lock", ".env", "src"};
    input.existingBranches = {"main", "orvane/add-dark-mode"};
    input.takenPorts = {3000};
    // No preferred port is set in the input, so the result of 3001 with an override comes from a
    // default of 3000 that is already taken.
    const WorktreePlan plan = Worktree::plan(input);
    EXPECT_EQ(plan.branch, "orvane/add-dark-mode-2");
    EXPECT_EQ(plan.path, "/home/u/.orvane-worktrees/shop/add-dark-mode-2");
    EXPECT_EQ(plan.baseBranch, "main");
    EXPECT_EQ(plan.filesToCopy, std::vector<std::string>{".env"});
    EXPECT_EQ(plan.ports, std::vector<std::optional<int>>{3001});
    EXPECT_EQ(plan.envOverrides, (std::map<std::string, std::string>{{"PORT", "3001"}}));
    EXPECT_EQ(plan.setupCommands, std::vector<std::string>{"yarn install"});
    // The same input must give an equal plan each time.
    EXPECT_EQ(Worktree::plan(input), plan);
}

}  // namespace
}  // namespace orvane
