// Times the cost scan over the logs under $HOME: a full scan with an empty
// index, then a scan with nothing changed, and prints the tokens counted per
// agent kind. Make a synthetic home with make_home.py beside this file.
// With --once it makes one full scan with an empty index, prints the totals
// and exits, so that the whole program can be timed from outside.
//
//     HOME=/tmp/cost-home build/release/bench/cost_scan_bench [runs | --once]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/usage/cost_scan.hpp"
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
    std::printf("%-28s min %8.2f ms   median %8.2f ms   (%zu runs)\n", what, times.front(), times[times.size() / 2],
                times.size());
}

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
    const int runs = argc > 1 && !once ? std::max(1, std::atoi(argv[1])) : 5;
    const TimeZone zone = TimeZone::current();
    const double cutoff = secondsSince1970(now()) - 3628800;
    if (once) {
        printTotals(CostService::scan({}, zone, cutoff, home));
        return 0;
    }

    CostService::Index index = CostService::scan({}, zone, cutoff, home);  // warms the page cache
    std::vector<double> full, again;
    // The index a scan replaces is freed outside the timed part.
    for (int i = 0; i < runs; ++i) {
        CostService::Index fresh;
        full.push_back(millisecondsOf([&] { fresh = CostService::scan({}, zone, cutoff, home); }));
        std::swap(index, fresh);
    }
    for (int i = 0; i < runs; ++i)
        again.push_back(millisecondsOf([&] { index = CostService::scan(std::move(index), zone, cutoff, home); }));

    printTotals(index);
    printTimes("full scan, empty index", full);
    printTimes("scan with nothing changed", again);
    return 0;
}
