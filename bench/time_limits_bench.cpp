// What the time limits cost when they fire, and the terminal's worst repeat:
// the bounds the tests once timed on the wall clock, measured here instead.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/git/git.hpp"
#include "app/platform/process_environment.hpp"
#include "app/platform/terminal/screen.hpp"
#include "app/sessions/login_env.hpp"

namespace {

// A private folder under the system's temporary one, gone at the end.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string name = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path = name;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string script(const std::string& name, const std::string& body) const {
        const std::filesystem::path file = path / name;
        std::ofstream(file) << "#!/bin/sh\n" << body;
        ::chmod(file.c_str(), 0700);
        return file.string();
    }
};

// A combining mark repeated over a 200 x 640 screen: one screenful, bounded.
void BM_RepeatOfACombinedGlyphOnABigScreen(benchmark::State& state) {
    for (auto _ : state) {
        orvane::terminal::Screen screen(200, 640, 100);
        screen.feed("e\xcc\x81\xcc\x82\x1b[2147483647b");
        benchmark::DoNotOptimize(screen.rowText(0));
    }
}
BENCHMARK(BM_RepeatOfACombinedGlyphOnABigScreen)->Unit(benchmark::kMillisecond);

// A login shell that never answers, given 500 ms: the capture's whole wait.
void BM_LoginCaptureOfAHangingShell(benchmark::State& state) {
    Scratch scratch;
    const std::string shell = scratch.script("hanging", "sleep 30\n");
    for (auto _ : state) benchmark::DoNotOptimize(orvane::LoginEnv::capture(shell, orvane::processEnvironment(), std::chrono::milliseconds(500)));
}
BENCHMARK(BM_LoginCaptureOfAHangingShell)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A git that ignores the terminate request, given 1 s: the limit, the grace
// and the reaping.
void BM_GitPastItsLimit(benchmark::State& state) {
    Scratch scratch;
    const orvane::Git::Runner git(orvane::processEnvironment(), std::chrono::milliseconds(1000));
    for (auto _ : state)
        benchmark::DoNotOptimize(git.run({"-c", "alias.nap=!trap '' TERM; sleep 60", "nap"}, scratch.path.string()));
}
BENCHMARK(BM_GitPastItsLimit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
