/*
 * Starts real programs through runChild and checks how each run is reported: exit status, captured
 * output, failed start, time limit, output cap and the signal state on both sides. A test fills a
 * ChildRequest, runChild returns when the run is over, and the ChildResult is compared with what
 * the case expects. Scripts that leave a background job write its pid into a scratch folder, so
 * the test can tell whether the job was ended along with its parent.
 */
#include "app/platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app_unit/platform/scratch_folder.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Outcome = ChildResult::Outcome;
using testing::ScratchFolder;

ChildRequest shell(const std::string& script) {
    ChildRequest request;
    request.argv = {"/bin/sh", "-c", script};
    return request;
}

// A file that cannot be opened gives an empty string and no error; ended() counts on this when a
// process vanishes before its stat is read.
std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gone, or a zombie left to a parent that does not reap (a container's init).
bool ended(pid_t pid) {
    // Signal 0 is not delivered; the call only tells whether the pid can be signalled.
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or a ")", so the last one
    // is looked for. In "1234 (sleep) Z 1" it is at 11 and the state letter at 13. Finding none
    // means the file was already gone.
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

bool endsSoon(pid_t pid) {
    // Waits up to about 10 seconds (1000 times 10 ms), since a killed process does not vanish at
    // once. The check after the loop makes a timeout come back as false.
    for (int i = 0; i < 1000 && !ended(pid); ++i) std::this_thread::sleep_for(10ms);
    return ended(pid);
}

TEST(RunChild, EndsWithTheProgramsStatus) {
    struct Case {
        const char* script;
        int status;
    };
    // A program ended by a signal is reported as a shell would do it, 128 plus the number: 143 for
    // SIGTERM (15), 137 for SIGKILL (9).
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ChildResult result = runChild(shell(c.script));
        EXPECT_EQ(result.outcome, Outcome::exited);
        EXPECT_EQ(result.exitStatus, c.status);
    }
}

TEST(RunChild, KeepsOrMergesOrDropsErrorOutput) {
    struct Case {
        const char* name;
        bool merge;
        bool discard;
        std::string output;
        std::string errorOutput;
    };
    // When merged, both lines share one stream and keep the order they were written in, and the
    // separate error text stays empty.
    const Case cases[] = {
        {"separate", false, false, "out\n", "err\n"},
        {"merged", true, false, "out\nerr\n", ""},
        {"dropped", false, true, "out\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRequest request = shell("echo out; echo err >&2");
        request.mergeStderr = c.merge;
        request.discardStderr = c.discard;
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.outcome, Outcome::exited);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errorOutput, c.errorOutput);
    }
}

TEST(RunChild, HonoursEnvironmentFolderAndPath) {
    ScratchFolder scratch;
    ChildRequest request;
    request.argv = {"sh", "-c", "echo \"$GREETING\"; pwd; echo \"$HOME\""};  // found on the given PATH
    // The given list replaces the environment instead of adding to it: HOME is not in it, so the
    // last echo prints an empty line. The first PATH entry does not exist, so the search has to go
    // on to the next.
    request.environment = std::vector<std::string>{"GREETING=hello there", "PATH=/nowhere:/usr/bin:/bin"};
    request.folder = scratch.path().string();
    const ChildResult result = runChild(request);
    EXPECT_EQ(result.outcome, Outcome::exited);
    EXPECT_EQ(result.output, "hello there\n" + scratch.path().string() + "\n\n");
}

// Input larger than a pipe holds, while the child writes it back: neither
// side may wait for the other.
TEST(RunChild, FeedsInputAndClosesIt) {
    std::string big;
    // Counts upwards to at least 1 MiB, so a lost or swapped piece would show, which a repeated
    // letter would hide.
    for (int i = 0; big.size() < (1u << 20); ++i) big += std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string input;
        std::string output;
    };
    // cat ends only when its input does, so the first two cases would hang if the input were left
    // open.
    const Case cases[] = {
        {"echoed back", {"cat"}, big, big},
        {"none: /dev/null", {"cat"}, "", ""},
        // Never read: the write ends without a signal that would end this process.
        {"never read", {"true"}, big, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRequest request;
        request.argv = c.argv;
        request.input = c.input;
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.outcome, Outcome::exited);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(RunChild, AFailedStartNamesTheStepAndErrno) {
    ScratchFolder scratch;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // mode is set. Mode 0644 has no execute bit, which makes exec fail with EACCES even for root.
    std::ofstream(scratch / "plain") << "not a program\n";
    ::chmod((scratch / "plain").c_str(), 0644);
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string folder;
        const char* step;
        int error;
    };
    // The missing folder goes with a program that does exist, so only the step can be at fault. An
    // empty argument list counts as a failed exec with EINVAL.
    const Case cases[] = {
        {"missing program", {"/nonexistent/program"}, "", "exec", ENOENT},
        {"not on the path", {"no-such-program-here"}, "", "exec", ENOENT},
        {"not executable", {(scratch / "plain").string()}, "", "exec", EACCES},
        {"missing folder", {"/bin/true"}, "/nonexistent/folder", "chdir", ENOENT},
        {"no program at all", {}, "", "exec", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRequest request;
        request.argv = c.argv;
        request.folder = c.folder;
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.outcome, Outcome::startFailed);
        EXPECT_EQ(result.failedStep, c.step);
        EXPECT_EQ(result.error, c.error);
        // No program ran, so there is no status to give.
        EXPECT_EQ(result.exitStatus, -1);
    }
}

// At the limit the whole group goes, also a background job that keeps the
// output open after the program itself ended.
TEST(RunChild, TheTimeLimitEndsTheWholeGroup) {
    struct Case {
        const char* name;
        const char* script;
        std::chrono::milliseconds grace;
        int status;
        const char* output;
    };
    // The status is the program's own only if it ended before the limit: exit 4 is kept while its
    // job still holds the output. One that leaves with 5 after the warning is still reported as
    // -1, but what it printed then is kept. An ignored TERM is also ignored by the sleep it
    // starts, so that group goes only when the 200 ms of grace are over.
    const Case cases[] = {
        {"hanging program", "sleep 30 & echo $! > pids; echo started; wait", 0ms, -1, "started\n"},
        {"background job holds the output", "sleep 30 & echo $! > pids; echo done; exit 4", 0ms, 4, "done\n"},
        {"leaves on the warning", "trap 'echo warned; exit 5' TERM; sleep 30 & echo $! > pids; wait", 10s, -1,
         "warned\n"},
        {"ignores the warning", "trap '' TERM; sleep 30 & echo $! > pids; wait; wait", 200ms, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        ChildRequest request = shell(c.script);
        request.folder = scratch.path().string();
        // Time enough for a script to write the pid and its line, yet far short of the 30 second
        // sleep.
        request.timeLimit = 500ms;
        request.killGrace = c.grace;
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.outcome, Outcome::timedOut);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.output, c.output);
        const pid_t job = std::atoi(contentOf(scratch / "pids").c_str());
        // An empty file would read as 0, and kill with pid 0 addresses this process's own group,
        // so the check below would be looking at the wrong processes.
        ASSERT_GT(job, 0);
        EXPECT_TRUE(endsSoon(job));
    }
}

TEST(RunChild, TheOutputCapEndsTheGroup) {
    // In the merged round the flood comes through error output, which must count towards the same
    // cap.
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged);
        ChildRequest request = shell(merged ? "yes >&2" : "yes");
        request.mergeStderr = merged;
        // yes never stops by itself, so only the cap can end the run. The result is cut to exactly
        // this size, however large the last piece read was.
        request.outputCap = 100000;
        std::string streamed;
        request.onOutput = [&](std::string_view chunk) { streamed += chunk; };
        const ChildResult result = runChild(request);
        EXPECT_EQ(result.outcome, Outcome::outputTooLarge);
        EXPECT_EQ(result.exitStatus, -1);
        EXPECT_EQ(result.output.size(), 100000u);
        EXPECT_EQ(result.output.substr(0, 4), "y\ny\n");
        // The callback gets the same bytes as the result, none beyond the cap.
        EXPECT_EQ(streamed, result.output);
    }
}

// Its own session and group, nothing inherited but 0, 1 and 2, default
// signal handling and nothing blocked, whatever this process does. Each
// program reads its own state: a shell blocks signals of its own while it
// starts a command.
TEST(RunChild, TheChildStartsWithACleanSlate) {
    // If the child kept this descriptor, the listing below would show one number more.
    const int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
    sigset_t block, previous;
    // A blocked SIGUSR1 and an ignored SIGUSR2 both survive an exec, so they would show in the
    // child's SigBlk and SigIgn lines unless they are reset there.
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &block, &previous);
    const auto oldHandler = ::signal(SIGUSR2, SIG_IGN);
    auto run = [](std::vector<std::string> argv) {
        ChildRequest request;
        request.argv = std::move(argv);
        return runChild(request).output;
    };
    // Fields 1, 5 and 6 of stat are the pid, the process group and the session. Splitting at
    // spaces works because the name in field 2, cut, has none.
    const std::string ids = run({"cut", "-d", " ", "-f", "1,5,6", "/proc/self/stat"});
    const std::string fds = run({"ls", "/proc/self/fd"});
    const std::string signals = run({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::signal(SIGUSR2, oldHandler);
    ::close(leaked);

    std::istringstream fields(ids);
    pid_t pid = 0, group = 0, session = 0;
    fields >> pid >> group >> session;
    EXPECT_GT(pid, 0);
    // Group and session ids equal to the pid make the child the leader of both.
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, pid);
    EXPECT_EQ(fds, "0\n1\n2\n3\n");  // 3: the listing's own
    EXPECT_EQ(signals, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// A volatile sig_atomic_t is what a signal handler may portably write to.
volatile sig_atomic_t gUserSignals = 0;
void countUserSignal(int) { gUserSignals = gUserSignals + 1; }

// The child borrows this process's memory until it execs: what it resets
// for itself (handlers, mask) must stay as it was here, also when
// its start fails.
TEST(RunChild, TheParentKeepsItsSignalHandlersAndMask) {
    struct sigaction counting {};
    counting.sa_handler = countUserSignal;
    sigemptyset(&counting.sa_mask);
    struct sigaction previous {};
    ::sigaction(SIGUSR2, &counting, &previous);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &before);

    // One start that succeeds and one whose exec fails, so both ways out of the borrowed memory
    // are covered.
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"/bin/true"},
                                                 std::vector<std::string>{"/nonexistent/program"}}) {
        ChildRequest request;
        request.argv = argv;
        (void)runChild(request);
        struct sigaction now {};
        ::sigaction(SIGUSR2, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &countUserSignal) << argv[0];
        sigset_t after;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
        EXPECT_EQ(sigismember(&after, SIGUSR2), sigismember(&before, SIGUSR2)) << argv[0];
        EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM)) << argv[0];
    }
    // Beyond comparing the settings, one real signal shows that the handler still runs, and runs
    // once.
    gUserSignals = 0;
    ::raise(SIGUSR2);
    // A sanitizer may hand the signal over at its next call, not at once.
    for (int i = 0; i < 100 && gUserSignals == 0; ++i) ::usleep(1000);
    EXPECT_EQ(gUserSignals, 1);
    ::sigaction(SIGUSR2, &previous, nullptr);
}

}  // namespace
}  // namespace orvane
