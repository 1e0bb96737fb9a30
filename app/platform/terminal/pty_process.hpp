// A child process on a pseudo-terminal, owned: it runs in a session and
// process group of its own with the terminal as its controlling terminal,
// and destroying the owner hands the child to the process reaper, which
// ends that process group and reaps it without making the owner wait.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/unique_fd.hpp"

namespace orvane {

struct PtySize {
    int rows = 24;
    int cols = 80;
};

class PtyProcess {
public:
    // Starts `executable` (looked up on the PATH of `environment` when it has
    // no slash) with argv = executable followed by `args`, exactly
    // `environment` as its environment and `directory` as its current
    // folder. Nothing when no terminal or process could be made; a program
    // that cannot be run, or a folder that cannot be entered, ends the child
    // with 127 after a line on the terminal.
    [[nodiscard]] static std::optional<PtyProcess> spawn(const std::string& executable,
                                                         const std::vector<std::string>& args,
                                                         const std::vector<std::string>& environment,
                                                         const std::string& directory, PtySize size,
                                                         std::string* error = nullptr);

    PtyProcess(PtyProcess&& other) noexcept;
    PtyProcess& operator=(PtyProcess&& other) noexcept;
    ~PtyProcess();

    [[nodiscard]] int masterFd() const { return master_.get(); }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // The terminal's foreground process group; -1 when it cannot be read.
    [[nodiscard]] pid_t foregroundGroup() const;
    // Readable once the child has ended; -1 where the kernel offers none.
    [[nodiscard]] int exitFd() const { return pidfd_.get(); }

    bool resize(PtySize size);
    // Non-blocking: the bytes taken, or -1 with errno set (EAGAIN: full).
    ssize_t write(std::string_view bytes);
    ssize_t read(char* buffer, std::size_t size);

    // Reaps the child when it has ended, without waiting. The exit status,
    // or 128 + the signal number for a signalled end; nothing while it runs
    // or when the child was reaped elsewhere.
    std::optional<int> tryReap();
    [[nodiscard]] bool hasExited() const { return exited_; }

    // Sends `signal` to the child's process group and to the terminal's
    // foreground group, until the child has been reaped.
    void signalGroup(int signal);

private:
    PtyProcess() = default;
    void handOver();

    UniqueFd master_;
    UniqueFd pidfd_;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::optional<int> exitCode_;
};

}  // namespace orvane
