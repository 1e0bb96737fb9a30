/*
 * Measures the throughput of the output scanner and of escape-sequence stripping on made-up
 * repaint frames. One generator builds the text before each timed loop; the scanner takes 1 MiB in
 * small chunks, the stripping 64 KiB in one call.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/activity/terminal/ansi.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"

namespace {

// What an agent's full-screen interface repaints many times a second:
// cursor moves, line erases, true colours, a spinner in the window title,
// box drawing and a little text.
std::string tuiOutput(std::size_t size) {
    static const char* const spinner[] = {"\xE2\x9C\xB3", "\xE2\x9C\xA2", "\xE2\x9C\xB6", "\xE2\x9C\xBB"};
    std::string out;
    for (int frame = 0; out.size() < size; ++frame) {
        out += "\x1B[?2026h\x1B[?25l\x1B]0;";
        out += spinner[frame % 4];
        out += " Refactor the transcript reader\a";
        for (int row = 0; row < 6; ++row) {
            out += "\x1B[" + std::to_string(row + 20) + ";1H\x1B[2K";
            out += "\x1B[38;2;215;119;87m\xE2\x94\x82\x1B[39m ";
            // The glyph shifts by one from row to row: frame 3, row 2 takes index 5 % 4 = 1.
            out += "\x1B[38;2;153;153;153m" + std::string(spinner[(frame + row) % 4]) + "\x1B[39m ";
            out += "\x1B[1mReading\x1B[22m core/activity/transcripts/claude_transcript.cpp\x1B[0m";
            out += "\x1B[48;2;55;55;55m \x1B[49m\r\n";
        }
        out += "\x1B[2m(esc to interrupt \xC2\xB7 " + std::to_string(frame % 60) + "s \xC2\xB7 \xE2\x86\x91 1.2k tokens)\x1B[22m";
        out += "\x1B[?25h\x1B[?2026l";
    }
    // The loop stops only after a whole frame, at or past the size, so this cut can fall inside an
    // escape sequence or a multi-byte character.
    out.resize(size);
    return out;
}

// Chunks of 4 KiB, as a pseudo-terminal read hands them over.
void BM_TerminalOutputScanner(benchmark::State& state) {
    const std::string output = tuiOutput(1 << 20);
    constexpr std::size_t chunk = 4096;
    // One scanner lives through all passes, so whatever it keeps from one chunk meets the next,
    // and the end of the text is followed by its start.
    orvane::TerminalOutputScanner scanner;
    for (auto _ : state) {
        for (std::size_t at = 0; at < output.size(); at += chunk)
            benchmark::DoNotOptimize(scanner.scan(std::string_view(output).substr(at, chunk)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_TerminalOutputScanner);

void BM_ANSIStrip(benchmark::State& state) {
    const std::string output = tuiOutput(64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::ANSI::strip(output));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_ANSIStrip);

}  // namespace
