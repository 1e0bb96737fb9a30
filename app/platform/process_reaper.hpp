// Ends the processes of closed sessions off the caller's thread: the caller
// hands a child over and goes on at once, while one background thread
// waits for the grace period, kills what is left and reaps it.
#pragma once

#include <sys/types.h>

#include <chrono>

#include "app/platform/unique_fd.hpp"

namespace orvane::ProcessReaper {

// Takes over a finished session's child: hang-up to its process group now, SIGKILL to the group
// after `grace`, reaped when its pidfd reports the end. What is left of the group when the child
// ends is killed with it. An invalid pidfd is opened here, else the end is looked for now and then.
// Returns at once; never blocks the caller. At process exit the children still waiting get the rest
// of their grace period, then what is left is killed.
void adopt(pid_t pid, UniqueFd pidfd, std::chrono::milliseconds grace = std::chrono::milliseconds{2000});

}  // namespace orvane::ProcessReaper
