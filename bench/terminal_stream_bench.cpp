// Terminal output through the emulator and the screen model, headless, at
// 120×40, fed in the engine's read slices (64 KiB): mixed output (text,
// colour changes, cursor moves, wide characters, line feeds that scroll)
// with the output scanner, plain ASCII lines, the real programs' recordings
// of the fidelity tests one after another, and CJK and emoji text. Where
// libvterm's development package is installed, the same bytes go through
// libvterm's screen too (BM_Libvterm*), for the ratio in one run. The
// memory a screen holds with a full scroll-back of 10,000 lines of each
// kind of text is reported too (BM_TerminalScrollbackMemory). Qt-free.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/terminal/screen.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"

#if defined(ORVANE_HAVE_LIBVTERM)
extern "C" {
#include <vterm.h>
}
#endif

namespace {

constexpr std::size_t kTotal = 100u * 1000u * 1000u;
constexpr std::size_t kBlock = 4u * 1024u * 1024u;
// What the engine reads from the pty in one turn.
constexpr std::size_t kSlice = 64u * 1024u;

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
    constexpr std::size_t slice = kSlice;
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

// Feeds `block` again and again, `total` bytes in all, in read slices.
template <class Feed>
void feedRepeatedly(const std::string& block, benchmark::State& state, Feed&& feed, std::size_t total = kTotal) {
    std::size_t fed = 0;
    while (fed < total) {
        for (std::size_t at = 0; at < block.size() && fed < total; at += kSlice) {
            std::string_view chunk(block.data() + at, std::min(kSlice, block.size() - at));
            feed(chunk);
            fed += chunk.size();
        }
    }
    state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(fed));
}

// The recordings of real programs (vim, less, man, git log, an agent's
// screen...) that the fidelity tests replay, one after another.
std::string recordings() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_FIXTURES_DIR "/terminal")) {
        if (entry.path().extension() == ".bin") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        all += bytes.str();
    }
    std::string block;
    while (block.size() < kBlock) block += all;
    return block;
}

// Lines of CJK text and emoji, as a translated interface or an agent's
// status line prints them.
std::string wideOutput(std::size_t bytes) {
    std::mt19937 rng(11);
    static const char* const words[] = {"中文字符", "日本語の", "한국어", "测试通过", "编译", "エラー", "😀", "👍🏽", "✅",
                                        "🚀", "❤️", "文件", "，", "。", "：", "ｆｕｌｌ"};
    std::string out;
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        int cells = 0;
        const int length = 20 + static_cast<int>(rng() % 90);
        while (cells < length) {
            out += words[rng() % std::size(words)];
            cells += 4;
        }
        out += "\r\n";
    }
    return out;
}

void feedScreen(benchmark::State& state, const std::string& block) {
    for (auto _ : state) {
        orvane::terminal::Screen screen(40, 120);
        feedRepeatedly(block, state, [&](std::string_view chunk) { screen.feed(chunk); });
        benchmark::DoNotOptimize(screen.rowText(0));
    }
}

void BM_TerminalAsciiText(benchmark::State& state) { feedScreen(state, asciiOutput(kBlock)); }
BENCHMARK(BM_TerminalAsciiText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TerminalRecordings(benchmark::State& state) { feedScreen(state, recordings()); }
BENCHMARK(BM_TerminalRecordings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TerminalWideText(benchmark::State& state) { feedScreen(state, wideOutput(kBlock)); }
BENCHMARK(BM_TerminalWideText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The heap a 120×40 screen holds once 10,000 lines of each kind of text
// have scrolled into its scroll-back, and the ring has turned over once.
void BM_TerminalScrollbackMemory(benchmark::State& state) {
    const std::string blocks[] = {asciiOutput(kBlock), recordings(), wideOutput(kBlock)};
    const std::string block = blocks[state.range(0)];
    constexpr std::size_t kLines = 10000;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto screen = std::make_unique<orvane::terminal::Screen>(40, 120, kLines);
        std::int64_t pushed = 0;
        for (std::size_t at = 0; pushed < static_cast<std::int64_t>(2 * kLines); at = (at + kSlice) % block.size()) {
            screen->feed(std::string_view(block).substr(at, std::min(kSlice, block.size() - at)));
            pushed = screen->firstScreenRow().value;
        }
        state.counters["bytes_per_10k_lines"] = static_cast<double>(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(screen->rowText(0));
    }
}
BENCHMARK(BM_TerminalScrollbackMemory)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

#if defined(ORVANE_HAVE_LIBVTERM)
// The same bytes through libvterm's parser, state and screen, with its
// scroll-back callback taking each line, as a view over it would. Its
// figure is low for a reason of its own, not of the measurement: libvterm
// moves its whole screen buffer (40 rows of 120 cells) on every line feed
// at the bottom, and builds a row of cells for the callback; without the
// callback it gains about a third.
void feedLibvterm(benchmark::State& state, const std::string& block) {
    for (auto _ : state) {
        VTerm* vt = vterm_new(40, 120);
        vterm_set_utf8(vt, 1);
        VTermScreen* vs = vterm_obtain_screen(vt);
        static VTermScreenCallbacks callbacks{};
        callbacks.sb_pushline = [](int, const VTermScreenCell*, void*) { return 1; };
        vterm_screen_set_callbacks(vs, &callbacks, nullptr);
        vterm_screen_enable_altscreen(vs, 1);
        vterm_screen_reset(vs, 1);
        // A tenth of the bytes: libvterm is that much slower.
        feedRepeatedly(block, state, [&](std::string_view chunk) { vterm_input_write(vt, chunk.data(), chunk.size()); },
                       kTotal / 10);
        vterm_free(vt);
    }
}

void BM_LibvtermAsciiText(benchmark::State& state) { feedLibvterm(state, asciiOutput(kBlock)); }
BENCHMARK(BM_LibvtermAsciiText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LibvtermRecordings(benchmark::State& state) { feedLibvterm(state, recordings()); }
BENCHMARK(BM_LibvtermRecordings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LibvtermWideText(benchmark::State& state) { feedLibvterm(state, wideOutput(kBlock)); }
BENCHMARK(BM_LibvtermWideText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
#endif

}  // namespace
