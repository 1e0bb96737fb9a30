#include "app/platform/process_reaper.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvane::ProcessReaper {
namespace {

using Clock = std::chrono::steady_clock;

// Without a process descriptor, how often an adopted child is looked at.
constexpr int kFallbackPollMs = 50;
// At exit, how long a killed child may take to be gone before it is left
// to the system.
constexpr std::chrono::milliseconds kAfterKill{500};
// However long the grace periods, exit is held no longer than this.
constexpr std::chrono::milliseconds kLongestExitWait{3000};

struct Adopted {
    pid_t pid;
    UniqueFd pidfd;
    Clock::time_point killAt;
    bool killed = false;
};

// The child has ended (a zombie) or is no longer ours to wait for.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

// Kills what is left of the group, then reaps: the unreaped zombie still
// holds the group's id, so the kill cannot reach a stranger.
void finish(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
    }
}

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 3600000));
}

class Reaper {
public:
    Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // At exit the children still waiting get the rest of their grace
    // period, so that a program saving its work on the hang-up can finish;
    // the windows are gone by then. What is left at the end is killed.
    ~Reaper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            const auto now = Clock::now();
            stopAt_ = now;
            for (const auto& child : adopted_) stopAt_ = std::max(stopAt_, child.killAt + kAfterKill);
            stopAt_ = std::min(stopAt_, now + kLongestExitWait);
        }
        notify();
        if (thread_.joinable()) thread_.join();
        for (auto& child : adopted_) finish(child.pid);
    }

    void adopt(pid_t pid, UniqueFd pidfd, std::chrono::milliseconds grace) {
        if (pid <= 0) return;
        ::kill(-pid, SIGHUP);
        ::kill(-pid, SIGCONT);  // a stopped program gets to see its hang-up
        if (!pidfd.valid()) pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        std::lock_guard lock(mutex_);
        if (stopping_ || !wake_.valid()) {
            finish(pid);
            return;
        }
        adopted_.push_back(Adopted{pid, std::move(pidfd), Clock::now() + grace});
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        notify();
    }

private:
    void notify() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
    }

    void loop() {
        std::vector<pollfd> fds;
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto now = Clock::now();
            if (stopping_ && now >= stopAt_) break;
            std::erase_if(adopted_, [&](Adopted& child) {
                if (hasEnded(child.pid)) {
                    finish(child.pid);
                    return true;
                }
                if (!child.killed && now >= child.killAt) {
                    ::kill(-child.pid, SIGKILL);
                    child.killed = true;
                }
                return false;
            });
            if (stopping_ && adopted_.empty()) break;

            fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
            int timeout = stopping_ ? millisecondsUntil(stopAt_, now) : -1;
            for (const auto& child : adopted_) {
                if (child.pidfd.valid()) {
                    fds.push_back(pollfd{child.pidfd.get(), POLLIN, 0});
                } else {
                    timeout = timeout < 0 ? kFallbackPollMs : std::min(timeout, kFallbackPollMs);
                }
                if (!child.killed) {
                    const int ms = millisecondsUntil(child.killAt, now);
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
            }
            lock.unlock();
            ::poll(fds.data(), fds.size(), timeout);
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
            lock.lock();
        }
    }

    std::mutex mutex_;
    UniqueFd wake_;
    std::vector<Adopted> adopted_;  // guarded by mutex_
    std::thread thread_;
    bool stopping_ = false;
    Clock::time_point stopAt_;
};

Reaper& reaper() {
    static Reaper instance;
    return instance;
}

}  // namespace

void adopt(pid_t pid, UniqueFd pidfd, std::chrono::milliseconds grace) {
    reaper().adopt(pid, std::move(pidfd), grace);
}

}  // namespace orvane::ProcessReaper
