#include "app/platform/process_reaper.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// What the test asks of its own child without reaping it: still running,
// ended but unreaped (a zombie), or reaped by someone in this process.
enum class State { running, zombie, reaped };

State stateOf(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno == ECHILD ? State::reaped : State::running;
    }
    return info.si_pid == pid ? State::zombie : State::running;
}

bool becomes(pid_t pid, State state) {
    for (int i = 0; i < 1000 && stateOf(pid) != state; ++i) std::this_thread::sleep_for(10ms);
    return stateOf(pid) == state;
}

// Gone, or a zombie left to a parent that does not reap (a container's init).
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

struct Started {
    pid_t pid = -1;
    pid_t job = -1;  // a member of the child's group, when the script starts one
};

// A shell leading its own session, as a session's program does; it reports
// "<job pid>" on a pipe once its traps are set.
Started start(const std::string& script) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const std::string full = script + "\nsleep 30";
    const char* argv[] = {"/bin/sh", "-c", full.c_str(), nullptr};
    Started started;
    const int rc = ::posix_spawn(&started.pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {};
    }
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    started.job = std::atoi(line.c_str());
    return started;
}

TEST(ProcessReaper, EndsAndReapsWithoutMakingTheCallerWait) {
    struct Case {
        const char* name;
        const char* script;
        std::chrono::milliseconds grace;
        bool openPidfd;
        bool stillRunsAfterAdopt;  // the call came back before the child ended
    };
    const Case cases[] = {
        // Outlives the hang-up, so only the kill after the grace period ends it.
        {"ignores the hang-up", "trap '' HUP; sleep 30 & echo $!", 1000ms, true, true},
        {"ignores it, no process descriptor", "trap '' HUP; sleep 30 & echo $!", 1000ms, false, true},
        // Ends on the hang-up, long before its grace period: reaped at its end.
        {"exits on the hang-up", "sleep 30 & echo $!", 60s, true, false},
        {"already gone", "echo 0; exit 0", 60s, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Started child = start(c.script);
        ASSERT_GT(child.pid, 0);
        if (child.job == 0) {
            ASSERT_TRUE(becomes(child.pid, State::zombie));
        }
        UniqueFd pidfd;
        if (c.openPidfd) pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));

        ProcessReaper::adopt(child.pid, std::move(pidfd), c.grace);
        if (c.stillRunsAfterAdopt) {
            EXPECT_EQ(stateOf(child.pid), State::running);
        }

        EXPECT_TRUE(becomes(child.pid, State::reaped));  // no zombie left
        if (child.job > 0) {
            for (int i = 0; i < 1000 && !ended(child.job); ++i) std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(ended(child.job));  // the rest of its group went with it
        }
    }
}

}  // namespace
}  // namespace orvane
