#include "app/platform/terminal/pty_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/platform/exec_arguments.hpp"
#include "app/platform/process_reaper.hpp"

namespace orvane {
namespace {

// How long a dropped child has to leave after its hang-up.
constexpr std::chrono::milliseconds kHangUpGrace{2000};

std::string resolveExecutable(const std::string& executable, const std::vector<std::string>& environment) {
    if (executable.find('/') != std::string::npos) return executable;
    std::string path;
    for (const auto& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0) path = entry.substr(5);
    }
    if (path.empty()) {
        const char* own = std::getenv("PATH");
        path = own != nullptr ? own : "/usr/local/bin:/usr/bin:/bin";
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + executable;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return executable;
}

void writeAll(int fd, std::string_view message) {
    std::size_t done = 0;
    while (done < message.size()) {
        ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

struct ChildPlan {
    int slave;
    const char* path;
    char* const* argv;
    char* const* envp;
    const char* directory;
    const std::string* cannotEnter;
    const std::string* cannotRun;
    long maxFd;
};

// The failed step and its cause, such as "No such file or directory", for
// the user to read on the terminal. strerrordesc_np reads a fixed table, so
// the child may call it: strerror may allocate for its locale.
[[noreturn]] void failInChild(const std::string& what, int error) {
    writeAll(STDERR_FILENO, what);
    const char* description = ::strerrordesc_np(error);
    writeAll(STDERR_FILENO, description != nullptr ? description : "unknown error");
    writeAll(STDERR_FILENO, "\r\n");
    ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls until exec, since
// the parent has other threads whose locks may be held.
[[noreturn]] void execChild(const ChildPlan& plan) {
    ::setsid();
    ::ioctl(plan.slave, TIOCSCTTY, 0);
    ::dup2(plan.slave, STDIN_FILENO);
    ::dup2(plan.slave, STDOUT_FILENO);
    ::dup2(plan.slave, STDERR_FILENO);

    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (plan.directory[0] != '\0' && ::chdir(plan.directory) != 0) failInChild(*plan.cannotEnter, errno);
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
        for (long fd = 3; fd < plan.maxFd; ++fd) ::close(static_cast<int>(fd));
    }
    ::execve(plan.path, plan.argv, plan.envp);
    failInChild(*plan.cannotRun, errno);
}

void fail(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what + ": " + std::strerror(errno);
}

// The exit code of a wait status: the status, or 128 + signal number.
int exitCodeFromWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return status;
}

bool setWindowSize(int fd, PtySize size) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ws.ws_col = static_cast<unsigned short>(size.cols);
    return ::ioctl(fd, TIOCSWINSZ, &ws) == 0;
}

}  // namespace

std::optional<PtyProcess> PtyProcess::spawn(const std::string& executable, const std::vector<std::string>& args,
                                            const std::vector<std::string>& environment,
                                            const std::string& directory, PtySize size, std::string* error) {
    // Everything the child needs is built before fork: the child must not
    // allocate.
    std::string path = resolveExecutable(executable, environment);
    std::vector<std::string> argvStrings{executable};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = environment;
    std::vector<char*> argv = execPointers(argvStrings);
    std::vector<char*> envp = execPointers(envStrings);
    const std::string cannotEnter = "cannot enter the folder " + directory + ": ";
    const std::string cannotRun = "cannot run " + executable + ": ";

    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        fail(error, "no pseudo-terminal");
        return std::nullopt;
    }
    char slaveName[PATH_MAX];
    if (::ptsname_r(master.get(), slaveName, sizeof slaveName) != 0) {
        fail(error, "no pseudo-terminal name");
        return std::nullopt;
    }
    UniqueFd slave(::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.valid()) {
        fail(error, "cannot open the pseudo-terminal");
        return std::nullopt;
    }
    termios modes{};
    if (::tcgetattr(slave.get(), &modes) == 0) {
        // Line editing in the kernel erases whole UTF-8 characters, and
        // Backspace sends DEL.
        modes.c_iflag |= IUTF8;
        modes.c_cc[VERASE] = 0x7f;
        ::tcsetattr(slave.get(), TCSANOW, &modes);
    }
    setWindowSize(master.get(), size);
    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);

    ChildPlan plan{slave.get(), path.c_str(), argv.data(), envp.data(), directory.c_str(), &cannotEnter, &cannotRun,
                   ::sysconf(_SC_OPEN_MAX)};
    // Signals wait until the child has reset its handlers: one that came
    // earlier would run the parent's handler in the child.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = ::fork();
    if (pid == 0) execChild(plan);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        fail(error, "cannot fork");
        return std::nullopt;
    }

    PtyProcess process;
    process.master_ = std::move(master);
    process.pid_ = pid;
    process.pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return process;
}

PtyProcess::PtyProcess(PtyProcess&& other) noexcept
    : master_(std::move(other.master_)),
      pidfd_(std::move(other.pidfd_)),
      pid_(other.pid_),
      exited_(other.exited_),
      exitCode_(other.exitCode_) {
    other.pid_ = -1;
}

PtyProcess& PtyProcess::operator=(PtyProcess&& other) noexcept {
    if (this != &other) {
        handOver();
        master_ = std::move(other.master_);
        pidfd_ = std::move(other.pidfd_);
        pid_ = other.pid_;
        exited_ = other.exited_;
        exitCode_ = other.exitCode_;
        other.pid_ = -1;
    }
    return *this;
}

PtyProcess::~PtyProcess() { handOver(); }

bool PtyProcess::resize(PtySize size) { return setWindowSize(master_.get(), size); }

ssize_t PtyProcess::write(std::string_view bytes) { return ::write(master_.get(), bytes.data(), bytes.size()); }

ssize_t PtyProcess::read(char* buffer, std::size_t size) { return ::read(master_.get(), buffer, size); }

std::optional<int> PtyProcess::tryReap() {
    if (exited_ || pid_ <= 0) return exitCode_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exited_ = true;
        exitCode_ = exitCodeFromWaitStatus(status);
    } else if (r < 0 && errno == ECHILD) {
        exited_ = true;  // reaped elsewhere: the code is lost
    }
    return exitCode_;
}

pid_t PtyProcess::foregroundGroup() const { return master_.valid() ? ::tcgetpgrp(master_.get()) : -1; }

void PtyProcess::signalGroup(int signal) {
    if (exited_ || pid_ <= 0) return;
    ::kill(-pid_, signal);
    pid_t foreground = master_.valid() ? ::tcgetpgrp(master_.get()) : -1;
    if (foreground > 0 && foreground != pid_) ::kill(-foreground, signal);
}

void PtyProcess::handOver() {
    if (pid_ <= 0) return;
    if (!exited_ && !tryReap()) {
        // The reaper hangs up the child's group, kills it after the grace
        // period and reaps it, so that no caller waits for a program to
        // leave. The terminal's foreground job is hung up here.
        signalGroup(SIGHUP);
        signalGroup(SIGCONT);
        if (!exited_) ProcessReaper::adopt(pid_, std::move(pidfd_), kHangUpGrace);
    }
    pidfd_.reset();
    pid_ = -1;
}

}  // namespace orvane
