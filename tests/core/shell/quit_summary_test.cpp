/*
 * Checks what the question before quitting lists and says. quitListOrder picks and sorts sessions
 * by status and returns their positions, and the text functions take only counts and a language,
 * so wording can be tested without sessions.
 */
#include "core/shell/quit_summary.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const SessionStatus W = SessionStatus::working;
const SessionStatus R = SessionStatus::ready;
const SessionStatus A = SessionStatus::waiting;
const SessionStatus I = SessionStatus::idle;
const SessionStatus D = SessionStatus::done;
const SessionStatus F = SessionStatus::failed(2);

// The results are indices into the input, not statuses. For idle, working, waiting, working, the
// two working ones come first as 1 and 3, then 0 and 2; each group keeps its input order.
TEST(QuitListOrder, LiveSessionsWithTheWorkingOnesFirst) {
    const struct {
        const char* name;
        std::vector<SessionStatus> statuses;
        std::vector<std::size_t> want;
    } cases[] = {
        {"idle A, working B, waiting C, working D", {I, W, A, W}, {1, 3, 0, 2}},
        {"done and failed are not listed", {D, R, F, W, D}, {3, 1}},
        {"none working keeps the store's order", {A, R, I}, {0, 1, 2}},
        {"nothing live", {D, F}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(quitListOrder(c.statuses), c.want) << c.name;
}

// With none working the second sentence is left out, and one working session has its own wording.
// The noun follows the listed count.
TEST(QuitSummary, CountsTheListedAndTheWorking) {
    const struct {
        std::size_t listed, working;
        AppLanguage language;
        const char* want;
    } cases[] = {
        {3, 1, AppLanguage::en, "3 active sessions will be stopped. One of them is still working."},
        {3, 2, AppLanguage::en, "3 active sessions will be stopped. 2 are still working."},
        {1, 0, AppLanguage::en, "1 active session will be stopped."},
        {2, 0, AppLanguage::en, "2 active sessions will be stopped."},
    };
    for (const auto& c : cases) EXPECT_EQ(quitSummary(c.listed, c.working, c.language), c.want) << c.listed;
    // Another language takes its own table.
    EXPECT_NE(quitSummary(3, 1, AppLanguage::de), quitSummary(3, 1, AppLanguage::en));
}

TEST(QuitAlertTitle, OneAndMany) {
    EXPECT_EQ(quitAlertTitle(1, AppLanguage::en), "1 session still active");
    EXPECT_EQ(quitAlertTitle(4, AppLanguage::en), "4 sessions still active");
}

}  // namespace
}  // namespace orvane
