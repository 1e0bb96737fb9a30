/*
 * Checks how a shell session's status follows from who holds the terminal: the shell itself in the
 * foreground means a prompt, another process means a running command. No result means that the
 * status stays.
 */
#include "core/sessions/shell_status.hpp"

#include <gtest/gtest.h>

namespace orvane::ShellStatus {
namespace {

TEST(ShellStatus, FollowsWhoHoldsTheTerminal) {
    // The numbers are arbitrary; it matters only that they are positive and differ.
    constexpr std::int64_t shell = 4100;
    constexpr std::int64_t command = 4107;
    struct Case {
        const char* name;
        SessionStatus status;
        std::int64_t foreground;
        std::optional<SessionStatus> expected;
    };
    // Just ready, idle and working are changed by the check. A bell's wait and an ended session
    // outlast it, and a foreground of -1 or 0 says nothing about either side.
    const Case cases[] = {
        {"prompt after a command", SessionStatus::working, shell, SessionStatus::idle},
        {"first prompt", SessionStatus::ready, shell, SessionStatus::idle},
        {"prompt while idle", SessionStatus::idle, shell, std::nullopt},
        {"command from the prompt", SessionStatus::idle, command, SessionStatus::working},
        {"command in a fresh shell", SessionStatus::ready, command, SessionStatus::working},
        {"command still running", SessionStatus::working, command, std::nullopt},
        {"a bell waits for the user", SessionStatus::waiting, shell, std::nullopt},
        {"a bell waits during a command", SessionStatus::waiting, command, std::nullopt},
        {"ended", SessionStatus::done, command, std::nullopt},
        {"failed", SessionStatus::failed(2), shell, std::nullopt},
        {"unreadable terminal", SessionStatus::working, -1, std::nullopt},
        {"no terminal", SessionStatus::idle, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(afterForegroundCheck(c.status, shell, c.foreground), c.expected) << c.name;
    // Without a shell process there is nothing to compare with, even if the foreground is known.
    EXPECT_EQ(afterForegroundCheck(SessionStatus::working, 0, command), std::nullopt) << "no process";
}

}  // namespace
}  // namespace orvane::ShellStatus
