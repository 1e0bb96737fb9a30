/*
 * Checks that the phrase Action Required is found at different places in the text and that its
 * case matters.
 */
#include "core/activity/terminal/codex_signals.hpp"

#include <gtest/gtest.h>

namespace orvane::CodexSignals {
namespace {

TEST(CodexSignals, ActionRequired) {
    EXPECT_TRUE(isActionRequired("Codex: Action Required"));
    EXPECT_TRUE(isActionRequired("\xE2\x9A\xA0 Action Required - myproject"));
    EXPECT_FALSE(isActionRequired("action required"));
    EXPECT_FALSE(isActionRequired("Codex"));
}

}  // namespace
}  // namespace orvane::CodexSignals
