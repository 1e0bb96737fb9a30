/*
 * Checks which session kinds can be offered for a task and which one ends up selected. offer()
 * asks a callback about each agent and sorts the agents into offered and missing, with the shell
 * put last among the offered. chosen() then fits the wanted kind to that offer.
 */
#include "core/git/task_agents.hpp"

#include <gtest/gtest.h>

#include <set>

namespace orvane::TaskAgents {
namespace {

TEST(TaskAgents, OffersTheInstalledAgentsAndAShell) {
    using K = SessionKind;
    struct Case {
        const char* name;
        std::set<K> installed;
        std::vector<K> kinds;
        std::vector<K> missing;
        K wanted;
        K chosen;
    };
    // The wanted kind is kept if it is offered, even the shell while an agent is there. Otherwise
    // the first offered kind is taken: with codex alone, a wish for claude becomes codex, and with
    // no agent it becomes the shell.
    const Case cases[] = {
        {"all", {K::claude, K::codex, K::gemini}, {K::claude, K::codex, K::gemini, K::shell}, {}, K::claude, K::claude},
        {"codex only", {K::codex}, {K::codex, K::shell}, {K::claude, K::gemini}, K::claude, K::codex},
        {"none", {}, {K::shell}, {K::claude, K::codex, K::gemini}, K::claude, K::shell},
        {"a shell chosen", {K::claude}, {K::claude, K::shell}, {K::codex, K::gemini}, K::shell, K::shell},
        {"gemini went away", {K::claude}, {K::claude, K::shell}, {K::codex, K::gemini}, K::gemini, K::claude},
    };
    for (const auto& c : cases) {
        // The optional is always filled here, so each agent is a definite yes or no; the
        // unanswered case follows after the loop.
        const Offer got = offer([&c](K kind) { return std::optional(c.installed.contains(kind)); });
        EXPECT_EQ(got.kinds, c.kinds) << c.name;
        EXPECT_EQ(got.missing, c.missing) << c.name;
        EXPECT_EQ(chosen(got, c.wanted), c.chosen) << c.name;
    }
    // A tool still being looked for is neither offered nor missing.
    const Offer checking = offer([](K kind) { return kind == K::codex ? std::nullopt : std::optional(kind == K::claude); });
    EXPECT_EQ(checking.kinds, (std::vector<K>{K::claude, K::shell}));
    // Codex stands in neither list, because its callback returned nullopt and not false.
    EXPECT_EQ(checking.missing, (std::vector<K>{K::gemini}));
    // Without a tools service every agent counts as there.
    EXPECT_EQ(offer({}).kinds, (std::vector<K>{K::claude, K::codex, K::gemini, K::shell}));
}

}  // namespace
}  // namespace orvane::TaskAgents
