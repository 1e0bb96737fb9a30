// Terminal output through the emulator, the screen model and the output
// scanner, headless, at 120×40: 100 MB of mixed output (text, colour changes,
// cursor moves, wide characters, line feeds that scroll), fed in the
// engine's read slices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/terminal_engine.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"

namespace {

constexpr std::size_t kTotal = 100u * 1000u * 1000u;
constexpr std::size_t kBlock = 4u * 1024u * 1024u;

std::string mixedOutput(std::size_t bytes) {
    std::mt19937 rng(42);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const words[] = {"build", "src/main.cpp", "warning:", "error", "the", "test", "passed",
                                        "compiling", "0x7ffd", "42", "中文字符", "日本語", "😀", "─────",
                                        "✔", "done", "(x86_64)", "--release"};
    std::string out;
    out.reserve(bytes + 256);
    char buf[64];
    while (out.size() < bytes) {
        int segments = 3 + pick(12);
        for (int i = 0; i < segments; ++i) {
            switch (pick(10)) {
                case 0: out += "\x1b[3" + std::to_string(pick(8)) + "m"; break;
                case 1:
                    std::snprintf(buf, sizeof buf, "\x1b[38;5;%dm", pick(256));
                    out += buf;
                    break;
                case 2:
                    std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%dm", pick(256), pick(256), pick(256));
                    out += buf;
                    break;
                case 3: out += "\x1b[0m"; break;
                case 4: out += "\x1b[1m"; break;
                default: break;
            }
            out += words[pick(static_cast<int>(std::size(words)))];
            out += ' ';
        }
        switch (pick(20)) {
            case 0:
                std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", 1 + pick(40), 1 + pick(120));
                out += buf;
                break;
            case 1: out += "\r\x1b[K"; break;
            case 2: out += "\x1b[5C"; break;
            default: break;
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

void feedAll(orvane::terminal::Screen& screen, orvane::TerminalOutputScanner& scanner, const std::string& block,
             benchmark::State& state) {
    constexpr std::size_t slice = orvane::TerminalEngine::kReadBudget;
    std::size_t fed = 0;
    while (fed < kTotal) {
        for (std::size_t at = 0; at < block.size() && fed < kTotal; at += slice) {
            std::string_view chunk(block.data() + at, std::min(slice, block.size() - at));
            screen.feed(chunk);
            benchmark::DoNotOptimize(scanner.scan(chunk));
            fed += chunk.size();
        }
    }
    state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(fed));
}

void BM_TerminalStream(benchmark::State& state) {
    const std::string block = mixedOutput(kBlock);
    for (auto _ : state) {
        orvane::terminal::Screen screen(40, 120);
        orvane::TerminalOutputScanner scanner;
        feedAll(screen, scanner, block, state);
        benchmark::DoNotOptimize(screen.rowText(0));
    }
}
BENCHMARK(BM_TerminalStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Plain ASCII lines, as a build log or a long listing prints them, through
// the parser and the screen.
std::string asciiOutput(std::size_t bytes) {
    std::mt19937 rng(7);
    static const char* const words[] = {"compiling", "src/terminal/screen.cpp", "the", "of", "warning", "ok",
                                        "[100%]", "Linking", "CXX", "executable", "tests", "-O2", "passed"};
    std::string out;
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        std::size_t line = 0;
        const std::size_t length = 20 + rng() % 100;
        while (line < length) {
            const char* w = words[rng() % std::size(words)];
            out += w;
            out += ' ';
            line += std::strlen(w) + 1;
        }
        out += "\r\n";
    }
    return out;
}

void BM_TerminalAsciiText(benchmark::State& state) {
    const std::string block = asciiOutput(kBlock);
    constexpr std::size_t slice = orvane::TerminalEngine::kReadBudget;
    for (auto _ : state) {
        orvane::terminal::Screen screen(40, 120);
        std::size_t fed = 0;
        while (fed < kTotal) {
            for (std::size_t at = 0; at < block.size() && fed < kTotal; at += slice) {
                std::string_view chunk(block.data() + at, std::min(slice, block.size() - at));
                screen.feed(chunk);
                fed += chunk.size();
            }
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(fed));
        benchmark::DoNotOptimize(screen.rowText(0));
    }
}
BENCHMARK(BM_TerminalAsciiText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
