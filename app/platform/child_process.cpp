/*
 * Runs a helper program and gathers its output, blocking the caller until the child is reaped.
 * runChild prepares strings, pipes and a ChildPlan, starts execChild with signals blocked, then
 * reads the report pipe: a record means the start failed, end of file means the exec succeeded.
 * From there a Run owns the parent's pipe ends, and its finish() loops over poll, moving bytes and
 * checking the deadline, until the program and its output are done or the group was killed. The
 * child is reaped last, because signals to the group rely on its pid staying taken.
 */
#include "app/platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/platform/exec_arguments.hpp"
#include "app/platform/shared_start.hpp"
#include "app/platform/unique_fd.hpp"

extern char** environ;

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// How the child tells the parent which step before exec failed. The pipe
// closes on a successful exec, so an empty read means the program runs.
enum class Step : int { setsid, dup2, chdir, exec };

const char* stepName(Step step) {
    switch (step) {
    case Step::setsid: return "setsid";
    case Step::dup2: return "dup2";
    case Step::chdir: return "chdir";
    case Step::exec: return "exec";
    }
    // Reached only for a number outside the enum, which the type allows since the value arrives as
    // raw bytes from the pipe.
    return "exec";
}

// Crosses the pipe as plain bytes, which works because both ends run the same build. The parent
// accepts it only at its full size.
struct StartReport {
    Step step;
    int error;
};

// Everything the child needs, prepared before it starts: the child may
// not allocate (another thread may hold the allocator's lock).
struct ChildPlan {
    // The pointers are borrowed from runChild's vectors and request, which stay in place until the
    // child has reported or exec'd.
    char* const* argv;
    char* const* envp;
    const char* const* candidates;
    std::size_t candidateCount;
    const char* folder;  // nullptr: stay
    int in, out, err;    // each >= 3, so that no dup2 overwrites another
    int report;
    long maxFd;
};

[[noreturn]] ORVANE_CHILD_SIDE void reportAndExit(int fd, Step step, long error) {
    // Raw calls return the negated errno, so -2 arrives here and 2 (ENOENT) is sent.
    const StartReport report{step, static_cast<int>(-error)};
    child_call::write(fd, &report, sizeof report);
    child_call::exit(127);
}

// Runs in the child, which shares this process's memory until exec: raw
// system calls only, nothing written but its own stack.
[[noreturn]] ORVANE_CHILD_SIDE int execChild(void* argument) {
    using child_call::raw;
    const ChildPlan& plan = *static_cast<const ChildPlan*>(argument);
    // Must come before unblockSignals below: a signal let in while the parent's handlers still
    // stood would run them in shared memory.
    child_call::resetSignalHandlers();
    // Makes the child leader of a new group whose id is its pid, which is what lets signalGroup
    // address the group as -pid.
    if (const long r = raw(SYS_setsid); r < 0) reportAndExit(plan.report, Step::setsid, r);
    for (const auto& [from, to] : {std::pair{plan.in, STDIN_FILENO}, std::pair{plan.out, STDOUT_FILENO},
                                  std::pair{plan.err, STDERR_FILENO}}) {
        if (const long r = child_call::dup2(from, to); r < 0) reportAndExit(plan.report, Step::dup2, r);
    }
    // Done before exec, so a relative program path or PATH entry is resolved against the new
    // folder.
    if (plan.folder != nullptr) {
        if (const long r = raw(SYS_chdir, reinterpret_cast<long>(plan.folder)); r < 0) {
            reportAndExit(plan.report, Step::chdir, r);
        }
    }
    const auto report = static_cast<unsigned>(plan.report);
    // The two ranges leave out the report pipe: with report at 7, 3 to 6 and 8 upwards are closed.
    // It has to stay open to carry an exec failure, and close-on-exec shuts it when exec succeeds.
    child_call::closeRange(3, report - 1, plan.maxFd);
    child_call::closeRange(report + 1, ~0u, plan.maxFd);
    child_call::unblockSignals();

    // As execvp: a missing candidate passes to the next; one found but not
    // runnable is what is reported when none runs.
    long error = -ENOENT;
    bool denied = false;
    for (std::size_t i = 0; i < plan.candidateCount; ++i) {
        // execve returns only on failure, so going on to the next candidate needs no check for
        // success.
        const long r = raw(SYS_execve, reinterpret_cast<long>(plan.candidates[i]), reinterpret_cast<long>(plan.argv),
                           reinterpret_cast<long>(plan.envp));
        if (r == -EACCES) {
            denied = true;
        } else if (r != -ENOENT && r != -ENOTDIR) {
            error = r;
        }
    }
    reportAndExit(plan.report, Step::exec, denied ? -EACCES : error);
}

// Builds the paths execChild tries, in order, from the PATH of the child's own environment; the
// first PATH entry counts. A program with a slash is taken as it is, and an empty name gives no
// candidates, which ends as ENOENT.
std::vector<std::string> candidatesFor(const std::string& program, const std::vector<std::string>& environment) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return {program};
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& entry : environment) {
        if (entry.starts_with("PATH=")) {
            path = entry.substr(5);
            break;
        }
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        // The last part ends at the string's end. An empty part means the current folder: "/a::/b"
        // with "ls" gives "/a/ls", "./ls" and "/b/ls", and a trailing colon adds "./ls" too.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, end - start);
        out.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
        if (end == path.size()) break;
        start = end + 1;
    }
    return out;
}

// The child's ends are moved to 3 and up, so that dup2 onto 0, 1 and 2
// never overwrites one of them (when this process runs with 0..2 closed).
bool liftAboveStdio(UniqueFd& fd) {
    if (fd.get() > STDERR_FILENO) return true;
    // Takes the lowest free descriptor from 3 up, so a pipe end that landed on 1 may become 5.
    // Plain dup would drop close-on-exec and could return another low number.
    UniqueFd lifted(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
    if (!lifted.valid()) return false;
    fd = std::move(lifted);
    return true;
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
    bool open() {
        int fds[2];
        // Close-on-exec keeps these ends out of other programs this process starts; a copy held
        // there would delay end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read.reset(fds[0]);
        write.reset(fds[1]);
        return liftAboveStdio(read) && liftAboveStdio(write);
    }
};

// Follows the shell's convention: exit(3) gives 3, and an end by SIGKILL (9) gives 137.
int exitCodeFromWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool hasEnded(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child as a zombie, so its pid stays reserved for signalGroup and reap.
    // ECHILD means there is no child left to wait for, and that counts as ended.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

int reap(pid_t pid) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid ? exitCodeFromWaitStatus(status) : -1;
}

// Writes to a pipe whose reader left raise SIGPIPE, which would end this
// process: it is held for this thread and a raised one taken back.
class PipeSignalHold {
public:
    PipeSignalHold() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        // A SIGPIPE that was already waiting belongs to someone else, so the destructor must know
        // about it and leave it pending.
        wasPending_ = pending();
    }
    ~PipeSignalHold() {
        if (!wasPending_ && pending()) {
            // A zero timeout only collects the signal and never waits. This comes before the old
            // mask returns, since unblocking first would deliver it.
            const timespec now{};
            ::sigtimedwait(&pipe_, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

private:
    bool pending() const {
        sigset_t set;
        sigemptyset(&set);
        ::sigpending(&set);
        return sigismember(&set, SIGPIPE) == 1;
    }
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

// The default argument reads errno at the place of the call, so call this before anything else can
// change it.
ChildResult startFailure(const char* step, int error = errno) {
    ChildResult result;
    result.failedStep = step;
    result.error = error;
    return result;
}

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    // Rounded up, so that a wake-up never comes just short of the moment.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    // Capped at one hour so that the count fits an int; finish() works out the rest after the
    // wake-up.
    return left > 3600000 ? 3600000 : static_cast<int>(left);
}

// One running child: its descriptors, and what it produced so far.
class Run {
public:
    Run(const ChildRequest& request, pid_t pid, UniqueFd pidfd, UniqueFd out, UniqueFd err, UniqueFd in)
        : request_(request), pid_(pid), pidfd_(std::move(pidfd)), out_(std::move(out)), err_(std::move(err)),
          in_(std::move(in)) {
        // wait() tries every open pipe after each poll, ready or not, so a blocking read or write
        // would stall the time limit.
        for (UniqueFd* fd : {&out_, &err_, &in_}) {
            if (fd->valid()) ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
        }
    }

    // Only when finish() was left by an exception (from onOutput): the
    // child is still ended and reaped.
    ~Run() {
        if (reaped_) return;
        signalGroup(SIGKILL);
        reap(pid_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ChildResult finish() {
        // The clock starts here, after exec has succeeded, so the time spent starting the child
        // does not count.
        const auto deadline = Clock::now() + request_.timeLimit;
        std::optional<Clock::time_point> killAt;
        for (;;) {
            // An ended program is not enough: a background job may still write to the pipes, so
            // both must close first. After a kill, nothing more is waited for.
            if (ended_ && (killed_ || (!out_.valid() && !err_.valid()))) break;
            const auto now = Clock::now();
            if (!timedOut_ && !killed_ && now >= deadline) {
                timedOut_ = true;
                if (request_.killGrace.count() > 0) {
                    signalGroup(SIGTERM);
                    // A stopped process does not act on SIGTERM until it is continued.
                    signalGroup(SIGCONT);
                    killAt = now + request_.killGrace;
                } else {
                    kill();
                }
            }
            if (killAt && !killed_ && now >= *killAt) kill();
            // Leaves at once when the program had ended earlier and only a background job was
            // killed at the limit.
            if (ended_ && killed_) break;

            int timeout = -1;
            if (!timedOut_) timeout = millisecondsUntil(deadline, now);
            if (killAt && !killed_) timeout = millisecondsUntil(*killAt, now);
            // Without a process descriptor the end is looked for now and then.
            if (!pidfd_.valid() && !ended_) timeout = timeout < 0 ? 20 : std::min(timeout, 20);
            wait(timeout);
        }
        ChildResult result;
        const int code = reap(pid_);
        reaped_ = true;
        // A kill from here would read as 137, so the code is kept only for a program that ended
        // before any limit was enforced.
        result.exitStatus = endedByItself_ ? code : -1;
        result.outcome = tooLarge_   ? ChildResult::Outcome::outputTooLarge
                         : timedOut_ ? ChildResult::Outcome::timedOut
                                     : ChildResult::Outcome::exited;
        result.output = std::move(output_);
        result.errorOutput = std::move(errorOutput_);
        return result;
    }

private:
    void wait(int timeout) {
        std::array<pollfd, 4> fds{};
        std::size_t count = 0;
        auto watch = [&](const UniqueFd& fd, short events) {
            if (fd.valid()) fds[count++] = pollfd{fd.get(), events, 0};
        };
        watch(out_, POLLIN);
        watch(err_, POLLIN);
        watch(in_, POLLOUT);
        // An ended child's descriptor stays readable, so watching it further would make poll
        // return at once each time.
        if (!ended_) watch(pidfd_, POLLIN);
        const int ready = ::poll(fds.data(), count, timeout);
        if (ready < 0 && errno != EINTR) {
            // Nothing to wait on that works: stop the child rather than spin.
            kill();
        }
        if (out_.valid()) readFrom(out_, output_, true);
        if (err_.valid()) readFrom(err_, errorOutput_, false);
        if (in_.valid()) writeInput();
        if (!ended_ && hasEnded(pid_)) {
            ended_ = true;
            // Uses the flags as they stand when the end is noticed; a later timeout caused by a
            // background job leaves this true.
            endedByItself_ = !killed_ && !timedOut_;
            in_.reset();
        }
    }

    void readFrom(UniqueFd& fd, std::string& into, bool isOutput) {
        char buffer[65536];
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            fd.reset();
            return;
        }
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        // The cap applies to each stream apart. With a cap of 100 and 90 bytes held, a chunk of 30
        // is cut to 10 and the group killed; exactly 10 more would fit.
        const std::size_t room = request_.outputCap - std::min(request_.outputCap, into.size());
        const bool over = chunk.size() > room;
        if (over) chunk = chunk.substr(0, room);
        into.append(chunk);
        // Sees only the part that was kept. An exception thrown here leaves finish(), and the
        // destructor then kills and reaps.
        if (isOutput && request_.onOutput && !chunk.empty()) request_.onOutput(chunk);
        if (over) {
            tooLarge_ = true;
            kill();
            fd.reset();
        }
    }

    void writeInput() {
        const std::string& input = request_.input;
        // A pipe may take only part of the input, so written_ remembers where the next pass goes
        // on.
        const ssize_t n = ::write(in_.get(), input.data() + written_, input.size() - written_);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            in_.reset();  // the child closed its stdin
            return;
        }
        written_ += static_cast<std::size_t>(n);
        if (written_ == input.size()) in_.reset();
    }

    // The leader is reaped only at the very end, so its id still names the
    // group here and cannot have been handed to another process.
    void signalGroup(int signal) { ::kill(-pid_, signal); }

    void kill() {
        if (killed_) return;
        signalGroup(SIGKILL);
        killed_ = true;
    }

    const ChildRequest& request_;
    pid_t pid_;
    UniqueFd pidfd_;
    UniqueFd out_;
    UniqueFd err_;
    UniqueFd in_;
    std::size_t written_ = 0;
    std::string output_;
    std::string errorOutput_;
    bool reaped_ = false;
    bool ended_ = false;
    bool endedByItself_ = false;
    bool killed_ = false;
    bool timedOut_ = false;
    bool tooLarge_ = false;
};

}  // namespace

ChildResult runChild(const ChildRequest& request) {
    if (request.argv.empty()) return startFailure("exec", EINVAL);
    std::vector<std::string> argvStrings = request.argv;
    std::vector<std::string> envStrings;
    if (request.environment) {
        envStrings = *request.environment;
    } else {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) envStrings.emplace_back(*entry);
    }
    std::vector<std::string> candidateStrings = candidatesFor(request.argv.front(), envStrings);
    std::vector<char*> argv = execPointers(argvStrings);
    std::vector<char*> envp = execPointers(envStrings);
    std::vector<char*> candidates = execPointers(candidateStrings);

    Pipe report, out, err, in;
    if (!report.open() || !out.open()) return startFailure("pipe");
    // discardStderr wins over mergeStderr. Without a pipe of its own, err_ is invalid in Run and
    // finish() counts it as closed.
    const bool ownStderr = !request.discardStderr && !request.mergeStderr;
    if (ownStderr && !err.open()) return startFailure("pipe");
    UniqueFd nullInput, nullError;
    if (request.input.empty()) {
        nullInput.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!nullInput.valid() || !liftAboveStdio(nullInput)) return startFailure("open");
    } else if (!in.open()) {
        return startFailure("pipe");
    }
    if (request.discardStderr) {
        nullError.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (!nullError.valid() || !liftAboveStdio(nullError)) return startFailure("open");
    }

    const ChildPlan plan{argv.data(),
                         envp.data(),
                         candidates.data(),
                         candidateStrings.size(),
                         request.folder.empty() ? nullptr : request.folder.c_str(),
                         request.input.empty() ? nullInput.get() : in.read.get(),
                         out.write.get(),
                         request.discardStderr ? nullError.get()
                         : request.mergeStderr ? out.write.get()
                                               : err.write.get(),
                         report.write.get(),
                         ::sysconf(_SC_OPEN_MAX)};

    // Declared before the Run, so it is destroyed after it and covers every write to stdin.
    std::optional<PipeSignalHold> holdPipeSignal;
    if (!request.input.empty()) holdPipeSignal.emplace();
    // Signals wait until the child has reset its handlers: one that came
    // earlier would run this process's handler in the child.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = startSharingMemory(execChild, const_cast<ChildPlan*>(&plan));
    const int startError = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) return startFailure("clone", startError);

    // The parent must drop its copies of the child's ends: while it held the report or output
    // write end, the reads below would never see end of file.
    report.write.reset();
    out.write.reset();
    err.write.reset();
    in.read.reset();
    nullInput.reset();
    nullError.reset();

    StartReport failed{};
    ssize_t got;
    do {
        got = ::read(report.read.get(), &failed, sizeof failed);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        // The child has exited with 127 by itself; it is only collected, and the report gives the
        // reason.
        reap(pid);
        return startFailure(stepName(failed.step), failed.error);
    }

    // When this fails, finish() looks for the end every 20 ms instead. The pid cannot have been
    // reused, as the child is not reaped yet.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    Run run(request, pid, std::move(pidfd), std::move(out.read), std::move(err.read), std::move(in.write));
    return run.finish();
}

}  // namespace orvane
