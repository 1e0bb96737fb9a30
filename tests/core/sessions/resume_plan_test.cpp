/*
 * Checks when a session stopped by its quota may go on: quotaResetsAt picks the reset time from
 * the agent's quota windows, and waitBeforeDue says how long to sleep before looking again. Both
 * get the current time as an argument, so a fixed instant makes the results repeatable.
 */
#include "core/sessions/resume_plan.hpp"

#include <gtest/gtest.h>

namespace orvane::ResumePlan {
namespace {

const Date kNow = dateFromSeconds(1'750'000'000);
Date in(double seconds) { return kNow + std::chrono::duration<double>(seconds); }

TEST(ResumePlan, FirstWindowOfTheAgentThatHasNotReset) {
    using P = QuotaWindow::Provider;
    using K = QuotaWindow::Kind;
    // List order decides, not the earliest time: the first codex window has no time and ends the
    // search, although a later one has.
    const std::vector<QuotaWindow> windows{
        {P::claude, K::session, 100, in(-10), std::nullopt},   // reset already
        {P::claude, K::weekly, 100, in(3600), std::nullopt},
        {P::codex, K::session, 100, std::nullopt, std::nullopt},
        {P::codex, K::weekly, 100, in(7200), std::nullopt},
    };
    EXPECT_EQ(quotaResetsAt(SessionKind::claude, windows, kNow), std::optional(in(3600)));
    // A window without a time qualifies and gives none.
    EXPECT_EQ(quotaResetsAt(SessionKind::codex, windows, kNow), std::nullopt);
    EXPECT_EQ(quotaResetsAt(SessionKind::codex, std::span(windows).subspan(3), kNow), std::optional(in(7200)));
    EXPECT_EQ(quotaResetsAt(SessionKind::claude, std::span(windows).first(1), kNow), std::nullopt);
    EXPECT_EQ(quotaResetsAt(SessionKind::gemini, windows, kNow), std::nullopt);
    // A reset exactly at the current time still counts; only earlier ones are skipped.
    EXPECT_EQ(quotaResetsAt(SessionKind::claude, std::vector<QuotaWindow>{{P::claude, K::session, 1, kNow, {}}}, kNow),
              std::optional(kNow));
}

TEST(ResumePlan, NoWaitLongerThanTheCheckInterval) {
    using std::chrono::milliseconds;
    // Waits are capped at 30 s, so 7290 s ahead gives 30,000 ms. Fractions round up: 0.4 ms
    // becomes 1 ms, never a zero wait. A time reached or past gives none.
    const struct {
        double ahead;
        std::optional<milliseconds> wait;
    } cases[] = {
        {7290, milliseconds{30'000}}, {30, milliseconds{30'000}}, {12.5, milliseconds{12'500}},
        {0.0004, milliseconds{1}},    {0, std::nullopt},          {-5, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(waitBeforeDue(kNow, in(c.ahead)), c.wait) << c.ahead;
}

}  // namespace
}  // namespace orvane::ResumePlan
