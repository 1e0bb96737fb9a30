// The repository search's start-up read: a discover cache of about 20 MB
// (pages of 30 repositories with descriptions, topics and owners) read from
// disk and decoded, as the service does once at construction.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/platform/files.hpp"
#include "core/radar/trending_repo.hpp"

namespace {

using namespace orvane;

// Fills pages until their encoded text reaches 20 MiB, then returns that text.
std::string makeCache() {
    DiscoverService::Pages pages;
    std::int64_t id = 1;
    // Measuring the size means encoding everything so far, so it is done once per 100 pages and
    // the result may overshoot by part of a batch. Both loops advance p: the first batch uses 0 to
    // 99 and the second starts at 101, so numbers are skipped but no page key repeats.
    for (int p = 0; pages.empty() || DiscoverService::encodePages(pages).size() < (20u << 20); ++p) {
        for (int batch = 0; batch < 100; ++batch, ++p) {
            DiscoverService::Page page;
            page.refreshedAt = dateFromSeconds(1749374100.0 + p);
            // The id runs on across pages, so no two repositories share one, while id % 997 lets
            // owners recur.
            for (int r = 0; r < 30; ++r, ++id) {
                TrendingRepo repo;
                repo.id = id;
                repo.fullName = "owner-" + std::to_string(id % 997) + "/project-" + std::to_string(id);
                // The two escaped bytes are an accented letter in UTF-8, so the decoder also meets
                // text outside ASCII.
                repo.descriptionText = "An agent toolkit for large language models, with MCP servers, caf\xC3\xA9 "
                                       "plugins and a command-line interface, number " +
                                       std::to_string(id);
                repo.stars = id * 7;
                repo.forks = id % 300;
                repo.language = r % 3 == 0 ? std::optional<std::string>("TypeScript") : std::nullopt;
                repo.url = "https://github.com/" + repo.fullName;
                repo.topics = {"ai", "llm", "mcp", "agents", "claude-skills"};
                repo.createdAt = dateFromSeconds(1700000000.0 + static_cast<double>(id));
                repo.pushedAt = dateFromSeconds(1749000000.0 + static_cast<double>(id));
                repo.owner = TrendingRepo::Owner{repo.ownerLogin(),
                                                 "https://avatars.githubusercontent.com/u/" + std::to_string(id) + "?v=4"};
                page.repos.push_back(std::move(repo));
            }
            pages["search|query " + std::to_string(p)] = std::move(page);
        }
    }
    return DiscoverService::encodePages(pages);
}

void BM_DiscoverCacheRead(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvane-bench-discover-cache.json";
    const std::string text = makeCache();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loop reads it.
    std::ofstream(file, std::ios::binary) << text;
    std::size_t pages = 0;
    std::optional<DiscoverService::Pages> kept;
    for (auto _ : state) {
        // The service keeps what it read; freeing the last round is not part of reading.
        state.PauseTiming();
        kept.reset();
        state.ResumeTiming();
        // The limit of 256 MiB lies far above the size of the cache, so it does not cut the read
        // short.
        const BoundedRead read = readFileBounded(file, std::size_t{256} << 20);
        kept = DiscoverService::decodePages(read.bytes);
        benchmark::DoNotOptimize(kept);
    }
    // Taken from the last round's result.
    pages = kept ? kept->size() : 0;
    state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["pages"] = static_cast<double>(pages);
    std::filesystem::remove(file);
}
BENCHMARK(BM_DiscoverCacheRead)->Unit(benchmark::kMillisecond);

}  // namespace
