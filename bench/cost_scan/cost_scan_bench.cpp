// Times the cost refresh over the logs under $HOME as the application makes
// it: the index file read, the scan, the index file written and the summary
// recomputed. A full refresh with no index file, a refresh with nothing
// changed and the index held (every refresh after the application's first)
// and one with nothing changed and the index read from its file (a
// program's first refresh after a restart); it prints the tokens counted
// per agent kind. Make a synthetic home with make_home.py beside this file.
// With --once it makes one full refresh with no index file, prints the
// totals and exits; with --index FILE one refresh with the index file FILE
// (read when it is there, written back), so that the whole program can be
// timed from outside. Otherwise the index file is written in a temporary
// folder that is removed at the end.
//
//     HOME=/tmp/cost-home build/release/bench/cost_scan_bench [runs | --once | --index FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>

#include "app/usage/cost_index_file.hpp"
#include "app/usage/cost_scan.hpp"
#include "core/activity/usage/cost_summary.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/foundation/saturating.hpp"

namespace {

using namespace orvane;

double millisecondsOf(const auto& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void printTimes(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t p95 = std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1);
    std::printf("%-30s min %8.2f ms   median %8.2f ms   p95 %8.2f ms   (%zu runs)\n", what, times.front(),
                times[times.size() / 2], times[p95], times.size());
}

// Prices for the models make_home.py writes, so that the recompute prices
// every bucket as it would with the fetched catalogue.
PricingTable benchPricing() {
    PricingTable table;
    for (const char* model : {"claude-sonnet-4-5-20250929", "claude-opus-4-1-20250805", "claude-haiku-4-5-20251001",
                              "gpt-5-codex", "gpt-5", "o3", "gemini-2.5-pro", "gemini-2.5-flash"})
        table.emplace(model, ModelPricing{3, 15, 0.3, 3.75});
    return table;
}

// One refresh as the application makes it on its worker.
struct Refresh {
    std::filesystem::path indexFile;
    TimeZone zone;
    double cutoff;
    Date now;
    std::string home;
    PricingTable pricing;

    // The parts' times, when asked for: read, scan, write, recompute.
    CostService::Index run(std::optional<CostService::Index> held, std::vector<double>* parts = nullptr) const {
        CostService::Index index;
        CostService::CostSummary summary;
        // A held index is the one the last refresh wrote; the file is
        // written again only when the scan changed the index.
        bool saved = held.has_value();
        bool changed = true;
        const double times[] = {
            millisecondsOf([&] {
                if (held) {
                    index = std::move(*held);
                } else {
                    index = CostIndexFile::read(indexFile);
                    saved = !index.empty();
                }
            }),
            millisecondsOf([&] {
                auto scanned = CostService::scanForChanges(std::move(index), zone, cutoff, home);
                index = std::move(scanned.index);
                changed = scanned.changed;
            }),
            millisecondsOf([&] {
                if (changed || !saved) (void)CostIndexFile::write(indexFile, index);
            }),
            millisecondsOf([&] {
                summary = CostService::recompute(index, pricing, ShippedService::weekStart(0, now, zone), now, zone);
            }),
        };
        if (parts != nullptr) parts->insert(parts->end(), std::begin(times), std::end(times));
        volatile bool seen = summary.models.empty();
        (void)seen;
        return index;
    }
};

void printTotals(const CostService::Index& index) {
    std::map<std::string, TokenUsage> byKind;
    std::map<std::string, std::size_t> files;
    for (const auto& [path, entry] : index) {
        ++files[entry.stats.kind];
        TokenUsage& sum = byKind[entry.stats.kind];
        for (const auto& bucket : entry.stats.buckets.all()) {
            sum.input = saturatingAdd(sum.input, bucket.usage.input);
            sum.output = saturatingAdd(sum.output, bucket.usage.output);
            sum.cacheRead = saturatingAdd(sum.cacheRead, bucket.usage.cacheRead);
            sum.cacheWrite = saturatingAdd(sum.cacheWrite, bucket.usage.cacheWrite);
        }
    }
    std::printf("%-8s %7s %15s %15s %15s %15s\n", "kind", "files", "input", "output", "cacheRead", "cacheWrite");
    for (const auto& [kind, u] : byKind)
        std::printf("%-8s %7zu %15lld %15lld %15lld %15lld\n", kind.c_str(), files[kind],
                    static_cast<long long>(u.input), static_cast<long long>(u.output),
                    static_cast<long long>(u.cacheRead), static_cast<long long>(u.cacheWrite));
}

}  // namespace

int main(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        std::fprintf(stderr, "HOME is not set\n");
        return 1;
    }
    const bool once = argc > 1 && std::string_view(argv[1]) == "--once";
    const bool withIndex = argc > 2 && std::string_view(argv[1]) == "--index";
    const int runs = argc > 1 && !once && !withIndex ? std::max(1, std::atoi(argv[1])) : 5;
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "cost_scan_bench-XXXXXX").string();
    if (::mkdtemp(folderTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const Date now = orvane::now();
    const std::filesystem::path indexFile =
        withIndex ? std::filesystem::path(argv[2]) : folder / CostIndexFile::fileName;
    const Refresh refresh{indexFile, TimeZone::current(), secondsSince1970(now) - 3628800,
                          now, home, benchPricing()};
    const auto removeFolder = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    if (once || withIndex) {
        std::vector<double> parts;
        const CostService::Index index = refresh.run(std::nullopt, &parts);
        printTotals(index);
        std::fprintf(stderr, "index read %.2f ms, scan %.2f ms, index write %.2f ms, recompute %.2f ms\n", parts[0],
                     parts[1], parts[2], parts[3]);
        removeFolder();
        // The application keeps the index from one refresh to the next, so
        // freeing it is no part of a refresh: exit leaves it to the system.
        std::fflush(stdout);
        std::exit(0);
    }

    refresh.run(std::nullopt);  // warms the page cache
    std::vector<double> full, again, reread;
    CostService::Index index;
    // The index a refresh replaces is freed outside the timed part.
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(refresh.indexFile);
        CostService::Index fresh;
        full.push_back(millisecondsOf([&] { fresh = refresh.run(std::nullopt); }));
        std::swap(index, fresh);
    }
    std::vector<double> parts;
    for (int i = 0; i < runs; ++i)
        again.push_back(millisecondsOf([&] { index = refresh.run(std::move(index), &parts); }));

    std::vector<double> rereadParts;
    for (int i = 0; i < runs; ++i)
        reread.push_back(millisecondsOf([&] { index = refresh.run(std::nullopt, &rereadParts); }));

    printTotals(index);
    printTimes("full refresh, no index file", full);
    printTimes("refresh with nothing changed", again);
    const char* names[] = {"  of which the index read", "  of which the scan", "  of which the index write",
                           "  of which the recompute"};
    for (std::size_t part = 0; part < 4; ++part) {
        std::vector<double> times;
        for (std::size_t i = part; i < parts.size(); i += 4) times.push_back(parts[i]);
        printTimes(names[part], times);
    }
    printTimes("the same, index read from file", reread);
    for (std::size_t part = 0; part < 4; ++part) {
        std::vector<double> times;
        for (std::size_t i = part; i < rereadParts.size(); i += 4) times.push_back(rereadParts[i]);
        printTimes(names[part], times);
    }
    removeFolder();
    return 0;
}
