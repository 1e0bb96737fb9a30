#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/time.hpp"

namespace {

using namespace orvane;

// 20,000 stored transcript records over the eight weeks before 2025-06-09,
// a few intervals each, as the weekly-report index holds them.
std::vector<ShippedFileStats> storedRecords(double end) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&](std::uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    std::vector<ShippedFileStats> files;
    files.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        ShippedFileStats f;
        f.kind = next(3) == 0 ? "codex" : "claude";
        f.cwd = "/home/ana/project-" + std::to_string(next(40));
        f.prompts = static_cast<std::int64_t>(next(60));
        f.toolCalls = static_cast<std::int64_t>(next(400));
        f.outputTokens = static_cast<std::int64_t>(next(200000));
        double t = end - 8 * 604800.0 + static_cast<double>(next(8 * 604800));
        for (std::uint64_t k = 1 + next(6); k > 0; --k) {
            const double length = 60.0 + static_cast<double>(next(7200));
            f.intervals.push_back({t, t + length});
            t += length + 301.0 + static_cast<double>(next(20000));
        }
        files.push_back(std::move(f));
    }
    return files;
}

// One refresh of the report screen: the week shown, the week before it and
// the four weeks before the current one.
void BM_WeeklyReportSixBuilds(benchmark::State& state) {
    const TimeZone berlin = *TimeZone::fromIdentifier("Europe/Berlin");
    const Calendar calendar(berlin);
    const Date monday = calendar.date(2025, 6, 2);
    const auto files = storedRecords(secondsSince1970(monday) + 604800.0);
    const int weeksBack[] = {0, 1, 1, 2, 3, 4};
    for (auto _ : state) {
        for (int back : weeksBack) {
            auto report = ShippedWeek::build(files, calendar.addingDays(monday, -7 * back), berlin);
            benchmark::DoNotOptimize(report);
        }
    }
    state.SetLabel("6 builds over 20,000 records");
}
BENCHMARK(BM_WeeklyReportSixBuilds)->Unit(benchmark::kMillisecond);

}  // namespace
