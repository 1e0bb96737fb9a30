/*
 * Checks which drags the sidebar takes as its own and what a session dropped on a group or on a
 * row does. A drop acts only when the session belongs to the target's project; a missing session
 * or one from another project does nothing.
 */
#include "core/sidebar/session_drop.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const Uuid kProject = *Uuid::fromString("11111111-2222-4333-8444-555555555555");
const Uuid kOther = *Uuid::fromString("99999999-2222-4333-8444-555555555555");

TEST(SessionDrop, OnlyOurOwnDragsCount) {
    EXPECT_TRUE(isOwnSessionDrag(true, true, true));
    EXPECT_FALSE(isOwnSessionDrag(false, true, true));  // another program's drag
    EXPECT_FALSE(isOwnSessionDrag(true, false, true));  // plain text of ours, a project header's
    EXPECT_FALSE(isOwnSessionDrag(true, true, false));
}

TEST(SessionDrop, Actions) {
    using A = SessionDropAction;
    // The flag tells whether the session is already on screen. A group reveals it either way, but
    // a row shows a background session in its pane and moves one that is on screen.
    const DroppedSession background{kProject, false}, onScreen{kProject, true}, foreign{kOther, false};
    EXPECT_EQ(groupDropAction(background, kProject), A::reveal);
    EXPECT_EQ(groupDropAction(onScreen, kProject), A::reveal);
    EXPECT_EQ(groupDropAction(foreign, kProject), A::nothing);
    EXPECT_EQ(groupDropAction(std::nullopt, kProject), A::nothing);

    EXPECT_EQ(rowDropAction(background, kProject), A::showInPane);
    EXPECT_EQ(rowDropAction(onScreen, kProject), A::moveToPane);
    EXPECT_EQ(rowDropAction(foreign, kProject), A::nothing);
    EXPECT_EQ(rowDropAction(std::nullopt, kProject), A::nothing);

    EXPECT_TRUE(rowAcceptsDrop(true, true));
    EXPECT_FALSE(rowAcceptsDrop(false, true));  // a background row
    EXPECT_FALSE(rowAcceptsDrop(true, false));
}

}  // namespace
}  // namespace orvane
