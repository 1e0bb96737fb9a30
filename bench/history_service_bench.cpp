#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/usage/history_files.hpp"
#include "app/usage/history_service.hpp"
#include "core/activity/history/history_rows.hpp"
#include "core/activity/history/history_search.hpp"

namespace {

using namespace orvane;
namespace fs = std::filesystem;

// A home with `count` small Claude transcripts in folders of 100.
struct TranscriptHome {
    fs::path root;
    explicit TranscriptHome(int count) {
        std::string pattern = (fs::temp_directory_path() / "orvane-history-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (int i = 0; i < count; ++i) {
            const fs::path folder = root / ".claude/projects" / ("-w-project-" + std::to_string(i / 100));
            fs::create_directories(folder);
            char id[40];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-000000000000", i);
            std::ofstream(folder / (std::string(id) + ".jsonl"))
                << R"({"type":"user","uuid":"u","timestamp":"2025-06-01T10:00:00Z","sessionId":")" << id
                << R"(","cwd":"/w/project","message":{"role":"user","content":"Fix the build"}})" << "\n";
        }
    }
    ~TranscriptHome() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// A refresh when nothing changed: the walk and one stat per transcript.
void BM_HistoryRefreshUnchanged(benchmark::State& state) {
    const TranscriptHome home(static_cast<int>(state.range(0)));
    const auto now = [] { return orvane::now(); };
    const std::string path = home.root.string();
    const HistoryIndex built =
        HistoryService::reindex(HistoryIndex(1, {}), HistoryFiles::transcriptCandidates(path), now);
    if (static_cast<std::int64_t>(built.entries.size()) != state.range(0)) state.SkipWithError("transcripts not indexed");
    for (auto _ : state) {
        // The service hands its index over; the copy is the bench's own.
        state.PauseTiming();
        HistoryIndex index = built;
        state.ResumeTiming();
        benchmark::DoNotOptimize(HistoryService::reindex(std::move(index), HistoryFiles::transcriptCandidates(path), now));
    }
}
BENCHMARK(BM_HistoryRefreshUnchanged)->Arg(5000)->Unit(benchmark::kMillisecond);

std::vector<SessionRecord> records(int n) {
    std::vector<SessionRecord> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out.push_back(SessionRecord{
            .id = "id-" + std::to_string(i),
            .projectPath = "/home/ana/code/project-" + std::to_string(i % 40),
            .title = "Refactor the checkout flow and its tests " + std::to_string(i),
            .firstPromptAt = dateFromSeconds(1.75e9 - i * 600.0),
            .lastActivityAt = dateFromSeconds(1.75e9 - i * 600.0),
            .messageCount = 12,
            .filePath = "/home/ana/.claude/projects/p/" + std::to_string(i) + ".jsonl",
            .preview = std::string(200, 'p'),
        });
    }
    return out;
}

// What the panel does with the results at each change: the rows by day.
void BM_HistoryListRows(benchmark::State& state) {
    const auto all = records(static_cast<int>(state.range(0)));
    const Calendar calendar(*TimeZone::fromIdentifier("Europe/Paris"));
    for (auto _ : state) benchmark::DoNotOptimize(SessionHistory::dayRows(all, calendar));
}
BENCHMARK(BM_HistoryListRows)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
