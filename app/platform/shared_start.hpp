// Starts a child without copying this process: clone with CLONE_VM |
// CLONE_VFORK, so the child borrows this address space until it execs or
// exits, while the calling thread waits. A GUI process with a large heap
// pays nothing for the copy it never makes, nor for its teardown.
//
// The child writes into this process's memory, so its body may touch only
// its own stack and must not go through libc state or a sanitizer's
// interceptors: it makes raw system calls through `child_call` and is
// marked ORVANE_CHILD_SIDE.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>

#define ORVANE_CHILD_SIDE __attribute__((no_sanitize("address", "thread", "undefined")))

namespace orvane {

// The child's id, or -1 with errno set. `body` runs in the child and never
// returns (it execs or calls child_call::exit).
[[nodiscard]] pid_t startSharingMemory(int (*body)(void*), void* argument);

namespace child_call {

// Each returns the system call's result, or -errno; errno is left alone.
ORVANE_CHILD_SIDE inline long raw(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
    // errno is this thread's, borrowed: it is put back as it was.
    const int saved = errno;
    long result = ::syscall(number, a, b, c, d);
    if (result < 0) result = -errno;
    errno = saved;
    return result;
}

ORVANE_CHILD_SIDE inline long write(int fd, const void* data, unsigned long size) {
    return raw(SYS_write, fd, reinterpret_cast<long>(data), static_cast<long>(size));
}

[[noreturn]] ORVANE_CHILD_SIDE inline void exit(int code) {
    for (;;) raw(SYS_exit_group, code);
}

// Every signal back to its default action: a handler of this process must
// not run in the child.
ORVANE_CHILD_SIDE inline void resetSignalHandlers() {
    struct KernelAction {
        long handler = 0;  // SIG_DFL
        unsigned long flags = 0;
        long restorer = 0;
        unsigned long mask = 0;
    } action;
    for (long sig = 1; sig <= 64; ++sig) raw(SYS_rt_sigaction, sig, reinterpret_cast<long>(&action), 0, 8);
}

ORVANE_CHILD_SIDE inline void unblockSignals() {
    const unsigned long none = 0;
    raw(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, 8);
}

// Closes every descriptor from `first` to `last` (inclusive).
ORVANE_CHILD_SIDE inline void closeRange(unsigned first, unsigned last, long maxFd) {
    if (first > last) return;
    if (raw(SYS_close_range, first, last, 0) == 0) return;
    const long end = last == ~0u ? maxFd : static_cast<long>(last) + 1;
    for (long fd = first; fd < end; ++fd) raw(SYS_close, fd);
}

// As dup2 for two different descriptors.
ORVANE_CHILD_SIDE inline long dup2(int from, int to) { return raw(SYS_dup3, from, to, 0); }

}  // namespace child_call
}  // namespace orvane
