/*
 * Times the weekly report: building it from generated records, scanning a home folder of
 * transcripts, scanning again after some have grown, and formatting durations. The records come
 * from a generator with a fixed seed and stay in memory. The scans read real files, which one
 * shared TranscriptHome writes on first use and deletes at exit. Lines added by the refresh
 * benchmark stay in those files for whatever runs later.
 */
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/report/shipped_files.hpp"
#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/time.hpp"
#include "core/report/report_formats.hpp"

namespace {

using namespace orvane;

// 20,000 stored transcript records over the eight weeks before 2025-06-09,
// a few intervals each, as the weekly-report index holds them.
std::vector<ShippedFileStats> storedRecords(double end) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A linear congruential generator that wraps at 64 bits and returns 0 to n - 1; n must not be
    // 0. The shift keeps the upper 31 bits, because the low bits of such a generator repeat after
    // short periods. The seed is fixed, so the records are the same on every run, but one more
    // call anywhere changes all the values after it.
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
        // The count, 1 to 6, is drawn once as the loop starts.
        for (std::uint64_t k = 1 + next(6); k > 0; --k) {
            const double length = 60.0 + static_cast<double>(next(7200));
            f.intervals.push_back({t, t + length});
            // The next interval starts at least 301 seconds after this one ends, so a record's
            // intervals are in ascending order and never overlap. With the smallest draws, one
            // from 0 to 60 is followed by one starting at 361.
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
    // No clock change falls in this week, so adding 604,800 seconds gives midnight on Monday 9
    // June in Berlin.
    const auto files = storedRecords(secondsSince1970(monday) + 604800.0);
    // 1 is there twice because the week before the one shown is also the first of the four earlier
    // weeks. 4 stands for 28 days back, Monday 5 May.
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

// A home of 2,000 transcripts of 100 KB (200 MB), three in four Claude's,
// written once and removed at exit.
class TranscriptHome {
public:
    static constexpr int files = 2000;
    static constexpr std::size_t fileBytes = 100 * 1024;

    TranscriptHome() {
        // mkdtemp writes the final name into this array, so it has to be writable. home_ takes a
        // copy, as the array ends with the constructor.
        char pattern[] = "/tmp/orvane-weekly-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        home_ = made != nullptr ? made : "/tmp/orvane-weekly-bench";
        for (int i = 0; i < files; ++i) {
            const bool codex = i % 4 == 3;
            const std::string folder = codex ? home_ + "/.codex/sessions/2025/06/0" + std::to_string(2 + i % 5)
                                             : home_ + "/.claude/projects/-home-ana-project-" + std::to_string(i % 40);
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/" + (codex ? "rollout-" : "") + std::to_string(i) + ".jsonl";
            std::ofstream out(path, std::ios::binary);
            std::size_t written = 0;
            // Stops after the line that reaches the limit, so a file ends with a whole line and is
            // slightly larger than fileBytes.
            for (int n = 0; written < fileBytes; ++n) {
                const std::string l = line(codex, i, n);
                out << l;
                written += l.size();
            }
            // Picks 0, 100 and so on up to 1900. These are all divisible by 4, so the transcripts
            // that grow are all Claude's.
            if (i % 100 == 0) grown_.push_back({path, codex, i});
        }
    }
    ~TranscriptHome() {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    [[nodiscard]] const std::string& path() const { return home_; }

    // One more line for each of 20 transcripts, as live sessions write.
    void grow(int round) const {
        for (const Grown& g : grown_) {
            // The stream closes at the end of each turn, so the new line is written out before the
            // next scan. Numbers from 100000 up lie beyond those of the constructor, which needs
            // at most 147 lines of over 700 bytes for a file.
            std::ofstream out(g.path, std::ios::binary | std::ios::app);
            out << line(g.codex, g.index, 100000 + round);
        }
    }

    static std::string line(bool codex, int file, int n) {
        const int minute = (file * 7 + n * 2) % (60 * 24 * 5);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2025-06-0%dT%02d:%02d:00.000Z", 2 + minute / 1440, minute / 60 % 24,
                      minute % 60);
        const std::string pad(700, 'x');
        if (codex) {
            // The Codex figure is a running total, 50 at n = 5, while each Claude line below has
            // its own 42 tokens.
            return std::string(R"({"timestamp":")") + stamp +
                   R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"output_tokens":)" +
                   std::to_string(n * 10) + R"(}}},"text":")" + pad + "\"}\n";
        }
        return std::string(R"({"parentUuid":"p","cwd":"/home/ana/project","type":"assistant","message":{"id":"msg_)") +
               std::to_string(file) + "_" + std::to_string(n) +
               R"(","content":[{"type":"tool_use","name":"Read","input":{"text":")" + pad +
               R"("}}],"usage":{"output_tokens":42}},"timestamp":")" + stamp + "\"}\n";
    }

private:
    struct Grown {
        std::string path;
        bool codex;
        int index;
    };
    std::string home_;
    std::vector<Grown> grown_;
};

const TranscriptHome& transcriptHome() {
    // Built at the first call, so a run limited to other benchmarks writes no files. Both scan
    // benchmarks get here through scanOptions before their loops, which keeps the writing out of
    // the times.
    static const TranscriptHome home;
    return home;
}

ShippedService::ScanOptions scanOptions() {
    ShippedService::ScanOptions o;
    o.home = transcriptHome().path();
    o.cutoff = 0;
    o.threads = 8;
    return o;
}

// The first refresh: nothing indexed, every transcript read (the page cache
// warm after the first round).
void BM_WeeklyFirstScan2000Files(benchmark::State& state) {
    const auto options = scanOptions();
    std::size_t indexed = 0;
    for (auto _ : state) {
        auto index = ShippedService::scan({}, options);
        // Taken inside the loop because the index is destroyed at the end of each round; that
        // destruction is part of the time measured.
        indexed = index.size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["files"] = static_cast<double>(indexed);
    state.SetLabel("2,000 files, 200 MB, 8 threads");
}
BENCHMARK(BM_WeeklyFirstScan2000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

// A later refresh while 20 sessions write: 20 grown files read from where
// the last scan stopped, the other 1,980 only listed.
void BM_WeeklyRefresh20Grown(benchmark::State& state) {
    const auto options = scanOptions();
    // The full scan is done before the loop, so only refreshes are timed.
    ShippedService::Index index = ShippedService::scan({}, options);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        transcriptHome().grow(round++);
        state.ResumeTiming();
        // Each result is the start of the next round, so a scan finds one new line per grown file.
        // Starting from the first index every time, the tenth round would find ten.
        index = ShippedService::scan(index, options);
        benchmark::DoNotOptimize(index);
    }
    state.SetLabel("2,000 listed, 20 grown");
}
BENCHMARK(BM_WeeklyRefresh20Grown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every duration on the report screen goes through this.
void BM_DurationText(benchmark::State& state) {
    double seconds = 9000;
    for (auto _ : state) {
        auto text = ShippedView::durationText(seconds, "en_US");
        benchmark::DoNotOptimize(text);
        // A step of 61 changes both minutes and seconds: 2:30:00 is followed by 2:31:01.
        seconds += 61;
    }
}
BENCHMARK(BM_DurationText);

}  // namespace
