#include "app/platform/shared_start.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>

namespace orvane {
namespace {

// Enough for the child's few frames, with room for a sanitizer build.
constexpr std::size_t kChildStack = 256 * 1024;

}  // namespace

pid_t startSharingMemory(int (*body)(void*), void* argument) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes every clone for a fork and resets its own state
    // in the child, which with shared memory is the parent's too: its builds
    // copy the process instead.
    const pid_t forked = ::fork();
    if (forked == 0) child_call::exit(body(argument));
    return forked;
#endif
    void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    // The stack grows down on every architecture this runs on.
    char* top = static_cast<char*>(stack) + kChildStack;
    const pid_t pid = ::clone(body, top, CLONE_VM | CLONE_VFORK | SIGCHLD, argument);
    const int error = errno;
    // The child has exec'd or ended: the stack is no longer in use.
    ::munmap(stack, kChildStack);
    errno = error;
    return pid;
}

}  // namespace orvane
