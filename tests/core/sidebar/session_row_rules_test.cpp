#include "core/sidebar/session_row_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// Frames paced by the breath: each shows at most one step of change, and a
// whole breath takes far fewer frames than a steady 30 a second would.
TEST(SessionRowRules, BreathFramesFollowItsSpeed) {
    int frames = 0;
    double maxStep = 0;
    double shortestGap = 1;
    double longestGap = 0;
    for (double t = 0; t < 18.0; ++frames) {
        const double next = nextPulseFrame(t);
        ASSERT_GT(next, t);
        maxStep = std::max(maxStep, std::abs(pulseOpacity(next) - pulseOpacity(t)));
        shortestGap = std::min(shortestGap, next - t);
        longestGap = std::max(longestGap, next - t);
        t = next;
    }
    EXPECT_LE(maxStep, pulseStep + 1e-9);
    EXPECT_GT(maxStep, pulseStep * 0.9);
    // Ten breaths of 1.8 s: about 15 frames a second, bunched where the
    // breath is fast.
    EXPECT_LT(frames, 10 * 30);
    EXPECT_GT(frames, 10 * 20);
    EXPECT_GT(shortestGap, 0.04);
    EXPECT_LT(longestGap, 0.2);
    // Both ends are drawn, so the breath reaches 1 and 0.35.
    EXPECT_NEAR(nextPulseFrame(0.85), 0.9, 1e-9);
    EXPECT_NEAR(nextPulseFrame(1.75), 1.8, 1e-9);
    // Just before a turn (as a clock's rounding leaves it) still moves on.
    EXPECT_GT(nextPulseFrame(0.9 - 1e-12), 0.9);
    // A timer that fires a millisecond or two short of its frame draws that
    // frame once: the next one is the frame after, not the same one again.
    for (double t = 0.01; t < 1.8; t += 0.037) {
        const double frame = nextPulseFrame(t);
        for (double early : {0.0, 0.0005, 0.001, 0.002}) {
            const double after = nextPulseFrame(frame - early);
            EXPECT_GT(after - frame, 0.03) << t << " " << early;
            EXPECT_LT(after - frame, 0.2) << t << " " << early;
        }
    }
    for (double bad : {-1.0, std::nan("")}) EXPECT_GT(nextPulseFrame(bad), 0);
}

}  // namespace
}  // namespace orvane
