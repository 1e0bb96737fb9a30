// The state file is decoded once at start-up; a save takes its snapshot on
// the GUI thread (once per turn of the loop) and is encoded and written on
// the saver's thread: a large but plausible state, 15 projects with grid
// layouts, 20 live sessions and 10 templates, and one of 5,000 projects.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/store/state_file_store.hpp"
#include "core/shell/state_file.hpp"

namespace {

using namespace orvane;

StoreValues largeStore() {
    StoreValues store;
    for (int p = 0; p < 15; ++p) {
        auto project = Project::make("/home/user/src/project-" + std::to_string(p), p);
        store.layouts.emplace(project.id, PaneNode::grid());
        store.projects.push_back(std::move(project));
    }
    for (int t = 0; t < 10; ++t) store.templates.push_back({Uuid::random(), "layout " + std::to_string(t),
                                                             t % 2 ? PaneNode::grid() : PaneNode::onePlusTwo()});
    store.usageCounts = {{"claude", 412}, {"codex", 97}, {"gemini", 12}, {"shell", 230}, {"service", 41}};
    store.selectedProjectID = store.projects[3].id;
    store.collapsedProjects = {store.projects[7].id, store.projects[9].id};
    for (int s = 0; s < 20; ++s) {
        const auto& project = store.projects[static_cast<std::size_t>(s % 15)];
        SessionSnapshot session;
        session.id = Uuid::random();
        session.projectID = project.id;
        session.kind = s % 3 == 0 ? SessionKind::claude : s % 3 == 1 ? SessionKind::codex : SessionKind::service;
        session.userTitle = s % 2 ? "review the parser" : "";
        session.resumeID = "0190ab3c-5d7e-7f00-9a1b-2c3d4e5f60" + std::to_string(10 + s);
        session.command = "npm run dev -- --port 30" + std::to_string(10 + s);
        session.tintIndex = s % 4;
        session.fontSize = 12.5;
        auto& tree = store.layouts.at(project.id);
        tree = tree.assigningSession(tree.leafIDs()[static_cast<std::size_t>(s / 15)], session.id);
        store.sessions.push_back(std::move(session));
    }
    return store;
}

StoreValues manyProjects(int count) {
    StoreValues store;
    for (int p = 0; p < count; ++p) {
        auto project = Project::make("/home/user/src/project-" + std::to_string(p), p);
        store.layouts.emplace(project.id, PaneNode::onePlusTwo());
        store.projects.push_back(std::move(project));
    }
    store.selectedProjectID = store.projects.front().id;
    return store;
}

// What a save costs the GUI thread: the snapshot handed to the saver.
void BM_StateSaveSnapshot(benchmark::State& state) {
    const auto store = manyProjects(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(savedState(store));
}
BENCHMARK(BM_StateSaveSnapshot)->Arg(15)->Arg(5000)->Unit(benchmark::kMillisecond);

// What the saver's thread does with it, before the write.
void BM_StateSaveEncode(benchmark::State& state) {
    const auto saved = savedState(manyProjects(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(StateFile::encode(saved));
}
BENCHMARK(BM_StateSaveEncode)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_StateFileEncode(benchmark::State& state) {
    const auto store = largeStore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto encoded = StateFile::encode(savedState(store));
        bytes = encoded->size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateFileEncode)->Unit(benchmark::kMicrosecond);

void BM_StateFileDecode(benchmark::State& state) {
    const auto bytes = *StateFile::encode(savedState(largeStore()));
    for (auto _ : state) benchmark::DoNotOptimize(StateFile::decode(bytes));
}
BENCHMARK(BM_StateFileDecode)->Unit(benchmark::kMicrosecond);

// A whole save with its two fsyncs, in a temporary data folder under
// $ORVANE_BENCH_DIR (default /tmp), so another file system can be timed.
void BM_StateFileSave(benchmark::State& state) {
    const char* base = std::getenv("ORVANE_BENCH_DIR");
    std::string folder = (std::filesystem::path(base ? base : "/tmp") / "state-save-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const auto store = largeStore();
    StateFileStore file(std::filesystem::path(folder) / "Orvane");
    for (auto _ : state) {
        if (auto failure = file.save(savedState(store))) {
            state.SkipWithError(("save failed at " + failure->step).c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StateFileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
