/*
 * Checks how session statuses compare and which label and colour each one shows. A failed status
 * carries an exit code, which takes part in equality and is passed on to its label; the other
 * statuses are plain values.
 */
#include "core/model/session_status.hpp"

#include <gtest/gtest.h>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

TEST(SessionStatus, EqualityComparesTheExitCodeOfFailedOnly) {
    EXPECT_EQ(SessionStatus::ready, SessionStatus::ready);
    // Failing with code 0 is still a failure, so the code alone does not decide the status.
    EXPECT_NE(SessionStatus::failed(0), SessionStatus::done);
    EXPECT_NE(SessionStatus::failed(2), SessionStatus::failed(3));
    EXPECT_EQ(SessionStatus::failed(-1), SessionStatus::failed(-1));
    EXPECT_NE(SessionStatus::idle, SessionStatus::done);
    EXPECT_EQ(SessionStatus::failed(7).exitCode(), 7);
    EXPECT_EQ(SessionStatus::done.exitCode(), std::nullopt);
}

TEST(SessionStatus, LabelsAndColours) {
    struct Case { SessionStatus status; DisplayText label; Color color; };
    // Idle and done share a colour, so only their labels tell them apart.
    const Case cases[] = {
        {SessionStatus::ready, DisplayText::key("status.ready"), readyStatusColor},
        {SessionStatus::working, DisplayText::key("status.working"), workingStatusColor},
        {SessionStatus::waiting, DisplayText::key("status.waiting"), waitingStatusColor},
        {SessionStatus::idle, DisplayText::key("status.idle"), finishedStatusColor},
        {SessionStatus::done, DisplayText::key("status.done"), finishedStatusColor},
        {SessionStatus::failed(-1), {"status.failed", true, -1}, failedStatusColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.text);
        EXPECT_EQ(label(c.status), c.label);
        EXPECT_EQ(color(c.status), c.color);
    }
    // The table compares against named constants, so this line ties one of them to actual numbers.
    EXPECT_EQ(failedStatusColor, (Color{0.97, 0.44, 0.44, 1.0}));
}

}  // namespace
}  // namespace orvane
