/*
 * Measures what it costs to refresh, list, search and hold a large conversation history.
 * TranscriptHome writes real files for the refresh bench, while records and largeIndex make data
 * in memory for the others. The search and memory benches turn an index into a library through
 * HistoryService::build, and the search runs read the corpus inside that library, so it has to
 * outlive them. Setup stays ahead of the timed loops except in the memory bench, whose single
 * iteration covers it.
 */
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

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
        // mkdtemp replaces the six X characters in the string itself, so it needs a writable
        // buffer that ends in them.
        root = ::mkdtemp(pattern.data());
        for (int i = 0; i < count; ++i) {
            // Integer division fills one folder after another: transcript 250 goes to
            // "-w-project-2", and 5,000 transcripts make 50 folders.
            const fs::path folder = root / ".claude/projects" / ("-w-project-" + std::to_string(i / 100));
            fs::create_directories(folder);
            // The id takes 36 characters and a terminator, so 40 bytes are enough. Number 255
            // gives "000000ff" as its first group.
            char id[40];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-000000000000", i);
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the file is complete before the next one is begun.
            std::ofstream(folder / (std::string(id) + ".jsonl"))
                << R"({"type":"user","uuid":"u","timestamp":"2025-06-01T10:00:00Z","sessionId":")" << id
                << R"(","cwd":"/w/project","message":{"role":"user","content":"Fix the build"}})" << "\n";
        }
    }
    ~TranscriptHome() {
        // With an error code, a folder that can't be removed doesn't throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// A refresh when nothing changed: the walk and one stat per transcript.
void BM_HistoryRefreshUnchanged(benchmark::State& state) {
    const TranscriptHome home(static_cast<int>(state.range(0)));
    const auto now = [] { return orvane::now(); };
    const std::string path = home.root.string();
    // The first pass starts from an empty index and reads every transcript; the timed passes start
    // from its result.
    const HistoryIndex built =
        HistoryService::reindex(HistoryIndex(1, {}), HistoryFiles::transcriptCandidates(path), now);
    // An index of the wrong size would make the figure meaningless. After SkipWithError the timed
    // loop below doesn't run.
    if (static_cast<std::int64_t>(built.entries.size()) != state.range(0)) state.SkipWithError("transcripts not indexed");
    for (auto _ : state) {
        // The service hands its index over; the copy is the bench's own.
        state.PauseTiming();
        // reindex consumes the index it is given, so each iteration needs a fresh one.
        HistoryIndex index = built;
        state.ResumeTiming();
        // Listing the candidates is part of the timed work, as the walk belongs to a refresh.
        benchmark::DoNotOptimize(HistoryService::reindex(std::move(index), HistoryFiles::transcriptCandidates(path), now));
    }
}
BENCHMARK(BM_HistoryRefreshUnchanged)->Arg(5000)->Unit(benchmark::kMillisecond);

// Makes records with the newest first, 600 seconds apart. That is 144 a day, so 10,000 of them
// spread over about 70 days, and the rows have many day boundaries to find.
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
    // Where a day begins depends on the zone, so a named one keeps the grouping the same on any
    // machine.
    const Calendar calendar(*TimeZone::fromIdentifier("Europe/Paris"));
    for (auto _ : state) benchmark::DoNotOptimize(SessionHistory::dayRows(all, calendar));
}
BENCHMARK(BM_HistoryListRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// A history of `n` conversations with texts of the usual lengths.
HistoryIndex largeIndex(int n) {
    HistoryIndex index(HistoryIndex::currentVersion, {});
    const char* words[] = {"fix", "build", "café", "checkout", "refactor", "tests", "deploy", "parser",
                           "cache", "login", "migrate", "docs", "review", "flaky", "endpoint", "schema"};
    for (int i = 0; i < n; ++i) {
        char id[40];
        // Both numbers come from i, which keeps the ids distinct: 16 gives "00000010" at the front
        // and "000000000070" at the end, as 16 * 7 is 112.
        std::snprintf(id, sizeof id, "%08x-1c2d-4e5f-8a9b-%012x", i, i * 7);
        std::string title, preview;
        // Steps of 3 through 16 words don't repeat within seven picks. The preview steps by its
        // byte length instead, and stops at the first word that takes it to 270 bytes or more.
        for (int w = 0; w < 7; ++w) title += std::string(words[(i * 7 + w * 3) % 16]) + " ";
        while (preview.size() < 270) preview += std::string(words[(i + preview.size()) % 16]) + " ";
        // The path is the key of the entry and also its record's filePath, so the two agree. It
        // contains the id, so no emplace meets an existing key.
        const std::string path = "/home/ana/.claude/projects/-home-ana-code-project-" + std::to_string(i % 60) + "/" +
                                 id + ".jsonl";
        index.entries.emplace(path, HistoryIndex::Entry{1.75e9 + i, 40'000 + i,
                                                        SessionRecord{.id = id,
                                                                      .projectPath = "/home/ana/code/project-" +
                                                                                     std::to_string(i % 60),
                                                                      .title = title,
                                                                      .firstPromptAt = dateFromSeconds(1.75e9 + i),
                                                                      .lastActivityAt = dateFromSeconds(1.75e9 + i),
                                                                      .messageCount = 24,
                                                                      .approximateTokens = 30'000,
                                                                      .filePath = path,
                                                                      .preview = preview}});
    }
    return index;
}

// Reads the first two fields of statm, the total and the resident size, both counted in pages.
// With pages of 4,096 bytes, 25,600 resident pages give 104,857,600 bytes. If the file can't be
// read, the result is 0.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// What a keystroke costs on the main thread over 100,000 records: the first
// slice scored and its results published; the rest follows in slices.
void BM_HistoryKeystroke(benchmark::State& state) {
    const auto library = HistoryService::build(largeIndex(static_cast<int>(state.range(0))), "en_US");
    // A reference into the library, not a copy; library keeps it valid for the whole bench.
    const SessionHistory::SearchCorpus& folded = library->corpus;
    const std::vector<SessionRecord>& all = folded.records();
    for (auto _ : state) {
        // A new run for each iteration, so that advance always scores the first slice and never
        // continues an earlier search.
        SessionHistory::SearchRun run(folded, HistoryQuery{.text = "checkout tests", .locale = "en_US"});
        run.advance(HistoryService::searchSlice);
        benchmark::DoNotOptimize(run.results());
    }
    state.counters["records"] = static_cast<double>(all.size());
}
BENCHMARK(BM_HistoryKeystroke)->Arg(100'000)->Unit(benchmark::kMillisecond);

// One slice that follows, between events.
void BM_HistorySearchSlice(benchmark::State& state) {
    const auto library = HistoryService::build(largeIndex(static_cast<int>(state.range(0))), "en_US");
    const SessionHistory::SearchCorpus& folded = library->corpus;
    for (auto _ : state) {
        SessionHistory::SearchRun run(folded, HistoryQuery{.text = "checkout tests", .locale = "en_US"});
        // Brings the new run past its first slice, so that the next call does a later one. Both
        // calls and the run's construction are within the timed loop.
        run.advance(HistoryService::searchSlice);
        benchmark::DoNotOptimize(run.advance(HistoryService::searchSlice));
    }
}
BENCHMARK(BM_HistorySearchSlice)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Resident memory of the records kept for 100,000 conversations, folded for
// searching (the index they were built from freed), as the counter
// "resident_MB" of the whole process.
void BM_HistoryResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        // Declared outside the inner block, so that the library is still alive when the memory is
        // read.
        std::shared_ptr<const HistoryService::Library> library;
        {
            // The closing brace frees the index. Without the block it would still be resident and
            // be counted with the library.
            const HistoryIndex index = largeIndex(static_cast<int>(state.range(0)));
            library = HistoryService::build(index, "en_US");
        }
        ::malloc_trim(0);
        // Read after malloc_trim, which gives free heap pages back to the system; otherwise the
        // freed index could still show in the figure. Dividing by 1 << 20 turns 104,857,600 bytes
        // into 100.
        state.counters["resident_MB"] = static_cast<double>(residentBytes()) / (1 << 20);
        // Uses the library after the measurement, so that it can't be dropped before it.
        benchmark::DoNotOptimize(library);
    }
}
// A single iteration, since the counter is a state of the process and not a time to average.
BENCHMARK(BM_HistoryResidentMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
