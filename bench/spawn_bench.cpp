// How long the GUI thread is held by starting a child: a shell session on a
// pseudo-terminal and a helper program through the runner, from a process
// whose heap is small and from one that holds as much as a busy GUI (the
// argument, in MiB, all of it touched). The time is the start call alone;
// the child's run and end are not counted.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "app/platform/child_process.hpp"
#include "app/platform/terminal/pty_process.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

std::unique_ptr<char[]> touchedHeap(std::size_t mebibytes) {
    const std::size_t size = mebibytes << 20;
    auto heap = std::make_unique<char[]>(size + 1);
    std::memset(heap.get(), 1, size + 1);
    benchmark::DoNotOptimize(heap.get());
    return heap;
}

void BM_ShellSessionStart(benchmark::State& state) {
    const auto heap = touchedHeap(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "TERM=xterm-256color", "HOME=/tmp"};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto process = PtyProcess::spawn("/bin/sh", {"-c", "exit 0"}, environment, "/tmp", {24, 80});
        const auto started = Clock::now();
        if (!process) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // Reaped here, so that no child waits for the reaper.
        pollfd ended{process->exitFd(), POLLIN, 0};
        while (!process->tryReap()) ::poll(&ended, 1, 100);
        state.SetIterationTime(std::chrono::duration<double>(started - start).count());
    }
}
BENCHMARK(BM_ShellSessionStart)->Arg(0)->Arg(512)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HelperRun(benchmark::State& state) {
    const auto heap = touchedHeap(static_cast<std::size_t>(state.range(0)));
    ChildRequest request;
    request.argv = {"/bin/true"};
    request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    for (auto _ : state) {
        const auto result = runChild(request);
        if (result.outcome != ChildResult::Outcome::exited) {
            state.SkipWithError("the helper did not run");
            return;
        }
    }
}
BENCHMARK(BM_HelperRun)->Arg(0)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
