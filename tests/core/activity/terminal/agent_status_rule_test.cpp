/*
 * Pins the verdict given for an agent's phase: an absent phase and a running one both stay
 * unknown, while a wait for approval and an ended turn differ.
 */
#include "core/activity/terminal/agent_status_rule.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AgentStatusRule, VerdictOfPhase) {
    EXPECT_EQ(AgentStatusRule::verdict(std::nullopt), SilenceVerdict::unknown);
    EXPECT_EQ(AgentStatusRule::verdict(AgentPhase::running), SilenceVerdict::unknown);
    EXPECT_EQ(AgentStatusRule::verdict(AgentPhase::awaitingApproval), SilenceVerdict::needsUser);
    EXPECT_EQ(AgentStatusRule::verdict(AgentPhase::turnEnded), SilenceVerdict::finished);
}

}  // namespace
}  // namespace orvane
