// Runs a helper program to its end: an argument vector (never a shell),
// its own session and process group, a time limit and an output cap that
// end the whole group, and a child that is always reaped. Failures to start
// come back as values naming the step and errno.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ChildRequest {
    std::vector<std::string> argv;   // argv[0] without "/" is looked up on the PATH of `environment`
    std::optional<std::vector<std::string>> environment;  // "KEY=value"; absent: this process's
    std::string folder;              // working folder; empty: this process's
    std::chrono::milliseconds timeLimit{30000};
    std::chrono::milliseconds killGrace{0};   // at the limit: SIGTERM to the group, SIGKILL after this (0: SIGKILL at once)
    std::size_t outputCap = 16u << 20;        // bytes of output kept; past it the group is killed
    bool mergeStderr = false;                 // stderr into `output`; else into `errorOutput` (same cap)
    bool discardStderr = false;               // stderr to /dev/null (before mergeStderr)
    std::string input;                        // written to stdin, then stdin closed (empty: /dev/null)
    // Called on the running thread with each chunk of output as it arrives (optional).
    std::function<void(std::string_view)> onOutput;
};

struct ChildResult {
    enum class Outcome { exited, timedOut, outputTooLarge, startFailed };
    Outcome outcome = Outcome::startFailed;
    // The exit code, 128 + signal for a signalled end; -1 when the program did not end by itself
    // (killed at the limit or the cap, or never started). A program that ended before its limit
    // while a background job held the output open keeps its code beside timedOut.
    int exitStatus = -1;
    std::string output;
    std::string errorOutput;
    std::string failedStep;     // with startFailed: "pipe", "open", "clone", "setsid", "dup2", "chdir", "exec"
    int error = 0;              // errno with startFailed (ENOENT for a missing program)
};

// Blocking: call it off the GUI thread (QtConcurrent::run). The child runs in its own session and
// process group, stdin from `input` or /dev/null, descriptors >= 3 closed, default signal
// dispositions; at the time limit the whole group is killed; the child is always reaped.
[[nodiscard]] ChildResult runChild(const ChildRequest& request);

}  // namespace orvane
