// The transcript tick's file work: a poll of a session that has not bound a
// file yet, over a Claude project folder of 3,000 transcripts (each poll
// lists the folder and takes every birth time), and a poll of a bound file
// that has not changed (its stamp and the folder's, nothing read).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/sessions/session_telemetry.hpp"
#include "core/sessions/transcript_binding.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvane;

struct Home {
    Home() {
        std::string pattern = (fs::temp_directory_path() / "telemetry-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = fs::canonical(pattern).string();
        project = root + "/work/app";
        fs::create_directories(project);
    }
    ~Home() { fs::remove_all(root); }
    std::string folder() const {
        return root + "/home/.claude/projects/" + TranscriptBinding::claudeFolderName(project);
    }
    std::string root, project;
};

const std::string kLine =
    R"({"type":"assistant","message":{"model":"claude-opus-4","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":10}}})"
    "\n";

void UnboundPollOver3000Transcripts(benchmark::State& state) {
    Home home;
    fs::create_directories(home.folder());
    for (int i = 0; i < 3000; ++i) std::ofstream(home.folder() + "/" + std::to_string(10000 + i) + ".jsonl") << kLine;
    // Started after every file was born: nothing qualifies, so each poll
    // looks at all of them again.
    const Date start = now() + std::chrono::duration<double>(3600.0);
    for (auto _ : state) {
        SessionTelemetry t = SessionTelemetry::make(SessionKind::claude, home.project, start, {}, home.root + "/home");
        benchmark::DoNotOptimize(t.poll(start));
        if (t.boundPath) state.SkipWithError("bound a file");
    }
}
BENCHMARK(UnboundPollOver3000Transcripts)->Unit(benchmark::kMillisecond);

void UnchangedBoundFile(benchmark::State& state) {
    Home home;
    fs::create_directories(home.folder());
    std::ofstream(home.folder() + "/a.jsonl") << kLine;
    const Date start = now();
    SessionTelemetry t = SessionTelemetry::make(SessionKind::claude, home.project, start, {}, home.root + "/home");
    (void)t.poll(now());
    (void)t.poll(now());  // opens the successor window
    // Past the window, an unchanged file costs its stamp and the folder's.
    const Date later = now() + std::chrono::duration<double>(120.0);
    for (auto _ : state) benchmark::DoNotOptimize(t.poll(later));
    t.release();
}
BENCHMARK(UnchangedBoundFile)->Unit(benchmark::kMicrosecond);

}  // namespace
