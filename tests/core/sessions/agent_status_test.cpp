/*
 * Checks the rules that turn silence, phases and reports from an agent into its status, model and
 * permission mode. The functions take the current time or the elapsed seconds as arguments, so the
 * tests run against a fixed clock and can hit each limit exactly. The two report guards keep a
 * late report from undoing a recent change, and modelAfterReport takes the stale verdict as its
 * last argument.
 */
#include "core/sessions/agent_status.hpp"

#include <gtest/gtest.h>

namespace orvane::AgentStatus {
namespace {

const Date kNow = dateFromSeconds(1'750'000'000.0);
// Takes fractions of a second, which lets a case sit just inside a limit, such as 119.9 against
// 120.
Date ago(double seconds) { return kNow - std::chrono::duration<double>(seconds); }

TEST(AgentStatus, ContextWindow) {
    const ContextWindows known = {{"claude-opus-4[1m]", 500'000}, {"", 7}, {"m", 123}};
    struct Case {
        std::optional<std::string> model;
        std::int64_t expected;
    };
    // An exact match in the table comes first, then the "[1m]" suffix for a million, then the
    // gpt-5 names for 400,000, and 200,000 for the rest.
    const Case cases[] = {
        {std::nullopt, 200'000},
        {"m", 123},
        {"claude-sonnet-4[1m]", 1'000'000},
        {"claude-opus-4[1m]", 500'000},  // the table wins over the hint
        {"gpt-5-codex", 400'000},
        {"gpt-5", 400'000},
        {"GPT-5", 200'000},  // case-sensitive
        {"claude-sonnet-4", 200'000},
    };
    for (const auto& c : cases) EXPECT_EQ(contextWindow(c.model, known), c.expected) << c.model.value_or("none");
    EXPECT_EQ(contextWindow(std::string(), {}), 200'000);
    EXPECT_EQ(contextWindow(std::string(), known), 7);
}

TEST(AgentStatus, EffectiveContextWindow) {
    EXPECT_EQ(effectiveContextWindow(SessionKind::claude, 200'000), 160'000);
    // Claude gets 80 percent of its window, rounded down: 7 gives 5.6 and so 5. The other agents
    // tested keep the whole window, and a negative size becomes 0.
    EXPECT_EQ(effectiveContextWindow(SessionKind::claude, 7), 5);
    EXPECT_EQ(effectiveContextWindow(SessionKind::codex, 400'000), 400'000);
    EXPECT_EQ(effectiveContextWindow(SessionKind::gemini, 1'048'576), 1'048'576);
    EXPECT_EQ(effectiveContextWindow(SessionKind::claude, 0), 0);
    EXPECT_EQ(effectiveContextWindow(SessionKind::codex, -3), 0);
}

TEST(AgentStatus, AfterSilence) {
    struct Case {
        const char* name;
        double silence;
        bool typed;
        std::optional<AgentPhase> phase;
        std::optional<SessionStatus> expected;
    };
    // The silence must be longer than 6 seconds; at exactly 6.0 there is no verdict yet. A session
    // nobody typed into is ready whatever its phase, so even a pending approval does not make it
    // waiting.
    const Case cases[] = {
        {"turn ended", 6.01, true, AgentPhase::turnEnded, SessionStatus::idle},
        {"awaiting approval", 7, true, AgentPhase::awaitingApproval, SessionStatus::waiting},
        {"running", 7, true, AgentPhase::running, SessionStatus::ready},
        {"no phase yet", 7, true, std::nullopt, SessionStatus::ready},
        {"untouched session", 60, false, AgentPhase::awaitingApproval, SessionStatus::ready},
        {"exactly at the threshold", 6.0, true, AgentPhase::turnEnded, std::nullopt},
        {"output flows", 1, true, AgentPhase::turnEnded, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(afterSilence(c.silence, c.typed, c.phase), c.expected) << c.name;
}

TEST(AgentStatus, StaleModelGuard) {
    const std::optional<std::string> from = "opus";
    EXPECT_TRUE(isStaleModelReport("opus", ago(119.9), from, kNow));
    EXPECT_FALSE(isStaleModelReport("opus", ago(121), from, kNow));
    // The guard lasts less than 120 seconds, so at exactly 120 the old model's name is believed
    // again.
    EXPECT_FALSE(isStaleModelReport("opus", ago(120), from, kNow));
    EXPECT_FALSE(isStaleModelReport("sonnet", ago(5), from, kNow));
    EXPECT_FALSE(isStaleModelReport("opus", std::nullopt, from, kNow));
    EXPECT_FALSE(isStaleModelReport("opus", ago(5), std::nullopt, kNow));

    // The result is the model to store, or nullopt if nothing should change, which covers both a
    // stale report and a repeated one.
    EXPECT_EQ(modelAfterReport("sonnet", "opus", false), "opus");
    EXPECT_EQ(modelAfterReport(std::nullopt, "opus", false), "opus");
    EXPECT_EQ(modelAfterReport("sonnet", "opus", true), std::nullopt);
    // A report without the "[1m]" suffix must not replace the stored name, or the larger context
    // window would be lost with it.
    EXPECT_EQ(modelAfterReport("opus[1m]", "opus", false), std::nullopt);
    EXPECT_EQ(modelAfterReport("opus", "opus", false), std::nullopt);
}

TEST(AgentStatus, PermissionGuard) {
    EXPECT_FALSE(acceptsPermissionReport(ago(5), kNow));
    // Unlike the model guard, this one still holds at its limit: a report at exactly 10 seconds is
    // refused. Without an earlier change there is nothing to guard.
    EXPECT_FALSE(acceptsPermissionReport(ago(10), kNow));
    EXPECT_TRUE(acceptsPermissionReport(ago(11), kNow));
    EXPECT_TRUE(acceptsPermissionReport(std::nullopt, kNow));
}

}  // namespace
}  // namespace orvane::AgentStatus
