// Reflow and search over a full scroll-back: 10,000 lines of 200 columns.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/screen_search.hpp"

namespace {

using orvane::terminal::Screen;

// 10,000 lines of 200 columns of words, some in colour.
void fill(Screen& screen) {
    std::mt19937 rng(3);
    static const char* const words[] = {"compiling", "src/app/main.cpp", "the", "warning:", "ok", "\x1b[32mpassed\x1b[0m",
                                        "Linking", "tests", "-O2", "42"};
    for (int i = 0; i < 10000; ++i) {
        std::string line;
        std::size_t visible = 0;
        while (visible < 200) {
            std::string w = words[rng() % std::size(words)];
            const std::size_t width = w.find('\x1b') == std::string::npos ? w.size() : 6;
            if (visible + width + 1 > 200) {
                line += std::string(200 - visible, '.');
                break;
            }
            line += w + ' ';
            visible += width + 1;
        }
        screen.feed(line);
        screen.feed("\r\n");
    }
}

// Narrowing to 80 columns and widening back to 200, with room for every
// row the narrow screen makes, so nothing is dropped on the way.
void BM_TerminalReflow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Screen screen(50, 200, 30000);
        fill(screen);
        state.ResumeTiming();
        screen.resize(50, 80);
        screen.resize(50, 200);
        benchmark::DoNotOptimize(screen.scrollbackSize());
        state.PauseTiming();
        if (screen.scrollbackSize() < 9950) state.SkipWithError("lines were lost");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TerminalReflow)->Unit(benchmark::kMillisecond)->Iterations(10);

// A keystroke in the search field for text that is not there: the part
// that runs before the event loop gets the next key.
void BM_TerminalSearchMissKeystroke(benchmark::State& state) {
    Screen screen(50, 200, 10000);
    fill(screen);
    orvane::terminal::ScreenSearch search;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(search.findNext(screen, flip ? "absent text" : "absent texts", {}));
    }
}
BENCHMARK(BM_TerminalSearchMissKeystroke)->Unit(benchmark::kMillisecond);

// The same miss searched through every row, as the slices finish it.
void BM_TerminalSearchMissWhole(benchmark::State& state) {
    Screen screen(50, 200, 10000);
    fill(screen);
    orvane::terminal::ScreenSearch search;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(search.findNext(screen, flip ? "absent text" : "absent texts", {}));
        while (search.runSlice(screen)) {
        }
    }
}
BENCHMARK(BM_TerminalSearchMissWhole)->Unit(benchmark::kMillisecond);

}  // namespace
