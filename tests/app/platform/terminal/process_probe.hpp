// What the terminal tests ask of a child process from outside.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>

namespace orvane::testing {

// A process that is gone and reaped: not even a zombie is left.
inline bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace orvane::testing
