#include "app/sessions/login_env.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform/login_shell.hpp"
#include "app/platform/unique_fd.hpp"

extern char** environ;

namespace orvane::LoginEnv {
namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any real environment: a start-up file that floods the output
// is given up rather than buffered.
constexpr std::size_t kMaxOutput = 16 * 1024 * 1024;

std::optional<std::vector<std::string>>& cache() {
    static std::optional<std::vector<std::string>> value;
    return value;
}

void assertMainThread() {
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// The shell leads a session of its own, so ending it ends what it started,
// and it has no controlling terminal to take from the application.
class Child {
public:
    static std::optional<Child> spawn(const std::string& executable, std::span<const std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
        Child child;
        child.out_.reset(fds[0]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // Never read, so it must not fill up and block the shell.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) {
            sigaddset(&defaults, sig);
        }
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        const int rc = ::posix_spawn(&child.pid_, executable.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        if (rc != 0) {
            child.pid_ = -1;
            return std::nullopt;
        }
        return child;
    }

    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), out_(std::move(other.out_)) {}
    Child& operator=(Child&&) = delete;
    ~Child() {
        out_.reset();
        if (pid_ > 0) kill();
    }

    // Everything the shell and its children wrote, or nothing when the
    // deadline passed first.
    std::optional<std::string> readAll(Clock::time_point deadline) {
        std::string output;
        char buffer[65536];
        for (;;) {
            pollfd p{out_.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            const ssize_t n = ::read(out_.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            if (n == 0) return output;
            output.append(buffer, static_cast<std::size_t>(n));
            if (output.size() > kMaxOutput) return std::nullopt;
        }
    }

    // The wait status, or nothing when the deadline passed first.
    std::optional<int> wait(Clock::time_point deadline) {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return status;
            }
            if (done < 0 && errno != EINTR) {
                pid_ = -1;
                return std::nullopt;
            }
            if (millisecondsLeft(deadline) == 0) return std::nullopt;
            ::usleep(5000);
        }
    }

private:
    Child() = default;

    void kill() {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    UniqueFd out_;
};

}  // namespace

std::optional<std::vector<std::string>> capture(const std::string& shell, std::chrono::milliseconds timeLimit) {
    const auto deadline = Clock::now() + timeLimit;
    const auto args = captureArguments();
    auto child = Child::spawn(shell, args);
    if (!child) return std::nullopt;
    auto output = child->readAll(deadline);
    if (!output) return std::nullopt;
    auto status = child->wait(deadline);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return parseCapture(*output);
}

QFuture<void> warmUp() {
    const std::string shell = loginShellPath();
    return QtConcurrent::run([shell] { return capture(shell); })
        .then(QCoreApplication::instance(),
              [](std::optional<std::vector<std::string>> result) { setCaptured(std::move(result)); });
}

const std::optional<std::vector<std::string>>& captured() {
    assertMainThread();
    return cache();
}

void setCaptured(std::optional<std::vector<std::string>> environment) {
    assertMainThread();
    cache() = std::move(environment);
}

}  // namespace orvane::LoginEnv
