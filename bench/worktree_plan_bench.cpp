// The new-task sheet plans on every keystroke: 5,000 local branches and a
// repository of 200 top-level entries.
#include <benchmark/benchmark.h>

#include "core/git/worktree.hpp"

namespace {

orvane::Worktree::PlanInput bigRepository() {
    orvane::Worktree::PlanInput input;
    input.task = "Fix login on mobile when the session cookie expires";
    input.repositoryPath = "/home/user/projects/shop";
    input.baseBranch = "main";
    for (int i = 0; i < 5000; ++i) input.existingBranches.insert("orvane/task-" + std::to_string(i));
    // The words of the task in lower case, joined by hyphens and cut after 34 characters: a name
    // that a plan for this task may arrive at is already taken.
    input.existingBranches.insert("orvane/fix-login-on-mobile-when-the-sessi");
    // With the ten names below, these make up the 200 entries. Sizes are keyed by the entry's own
    // name, so the list and the map must be filled together.
    for (int i = 0; i < 190; ++i) {
        input.topLevelEntries.push_back("file-" + std::to_string(i) + ".ts");
        input.entrySizes[input.topLevelEntries.back()] = 1000 + i;
    }
    for (const char* name : {".env", ".env.local", ".env.example", "node_modules", "package.json", "yarn.lock",
                             ".npmrc", "certs", "Cargo.toml", "README.md"}) {
        input.topLevelEntries.emplace_back(name);
        input.entrySizes[name] = 4096;
    }
    input.takenPorts = {3000, 3001, 5173};
    return input;
}

void BM_WorktreePlan(benchmark::State& state) {
    const auto input = bigRepository();
    for (auto _ : state) benchmark::DoNotOptimize(orvane::Worktree::plan(input));
}
BENCHMARK(BM_WorktreePlan)->Unit(benchmark::kMicrosecond);

void BM_WorktreePlanAccents(benchmark::State& state) {
    auto input = bigRepository();
    // Accented letters and the curly apostrophe take several bytes each in UTF-8, unlike the plain
    // ASCII task it replaces. The rest of the repository stays the same, so the two times can be
    // compared.
    input.task = "Ça marche pas quand l’écran est éteint, corrige-le";
    for (auto _ : state) benchmark::DoNotOptimize(orvane::Worktree::plan(input));
}
BENCHMARK(BM_WorktreePlanAccents)->Unit(benchmark::kMicrosecond);

}  // namespace
