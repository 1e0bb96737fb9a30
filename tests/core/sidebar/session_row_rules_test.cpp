#include "core/sidebar/session_row_rules.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SessionRowRules, CloseAsksOnlyWhileTheSessionRuns) {
    for (auto s : {SessionStatus::ready, SessionStatus::working, SessionStatus::waiting, SessionStatus::idle}) {
        EXPECT_TRUE(closeNeedsConfirmation(s));
    }
    for (auto s : {SessionStatus::done, SessionStatus::failed(0), SessionStatus::failed(137)}) {
        EXPECT_FALSE(closeNeedsConfirmation(s));
    }
}

TEST(SessionRowRules, PortWithoutGrouping) {
    EXPECT_EQ(portLabel(10000), ":10000");
    EXPECT_EQ(portLabel(80), ":80");
    EXPECT_EQ(portLabel(std::nullopt), "");
}

TEST(SessionRowRules, WorkingAndWaitingBreathe) {
    struct Case {
        double seconds;
        double opacity;
    } breath[] = {{0, 1}, {0.45, 0.675}, {0.9, 0.35}, {1.35, 0.675}, {1.8, 1}, {2.7, 0.35}};
    for (auto s : {SessionStatus::working, SessionStatus::waiting}) {
        for (const auto& c : breath) EXPECT_NEAR(dotOpacity(s, c.seconds), c.opacity, 1e-9) << c.seconds;
    }
    for (auto s : {SessionStatus::ready, SessionStatus::idle, SessionStatus::done, SessionStatus::failed(1)}) {
        EXPECT_EQ(dotOpacity(s, 0.9), 1);
    }
    // Eased: slower near the ends than in the middle.
    EXPECT_LT(1 - pulseOpacity(0.09), pulseOpacity(0.36) - pulseOpacity(0.45));
}

}  // namespace
}  // namespace orvane
