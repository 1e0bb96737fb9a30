/*
 * Times the search for a usage limit message in terminal text, once with the message present and
 * once without. Both benches go through detect, which builds the text, zone and calendar first and
 * times only the detection. The text, the time and the zone are fixed, so the two differ in
 * nothing but the two closing lines.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/activity/limits/terminal_limits.hpp"

namespace {

// About 8,000 characters of an agent's screen: coloured lines, box drawing,
// bullets; with or without a limit message at the bottom.
std::string terminalText(bool withMessage) {
    // Six lines; the fourth consists of two literals joined by the compiler. They mix colour codes
    // and characters of several bytes with plain text.
    const std::string lines[] = {
        "\x1B[38;2;215;119;87m\xE2\x97\x8F\x1B[39m Read(src/session/controller.cpp)\r\n",
        "  \xE2\x8E\xBF  Read 212 lines (ctrl+r to expand)\r\n",
        "\x1B[2m\xE2\x94\x82\x1B[22m   const auto status = verdict(phase, silentFor);   \x1B[2m\xE2\x94\x82\x1B[22m\r\n",
        "\xE2\x95\xAD\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
        "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\xAE\r\n",
        "\x1B[1m\xE2\x9C\xB3 Thinking\xE2\x80\xA6\x1B[22m (12s \xC2\xB7 \xE2\x86\x91 1.2k tokens \xC2\xB7 esc to interrupt)\r\n",
        "Updated the tests so that the status tick reads the transcript phase first.\r\n",
    };
    std::string out;
    std::size_t i = 0;
    while (out.size() < 9400) out += lines[i++ % std::size(lines)];
    // Added last, so a reader that starts from the top passes the whole screen first.
    if (withMessage) {
        out += "\x1B[31m\xE2\x8E\xBF  You've hit your usage limit \xC2\xB7 resets 3pm (Europe/Berlin)\x1B[39m\r\n";
        out += "     /upgrade to increase your usage limit.\r\n";
    }
    return out;
}

void detect(benchmark::State& state, bool withMessage) {
    const std::string text = terminalText(withMessage);
    // The same zone as the message names.
    const orvane::TimeZone zone = *orvane::TimeZone::fromIdentifier("Europe/Berlin");
    const orvane::Calendar calendar(zone);
    // This is 17:06 in Berlin, so the message's 3pm has already passed that day.
    const orvane::Date now = orvane::dateFromSeconds(1'750'000'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::RateLimitSignals::detectInTerminalText(text, now, calendar, zone));
    }
    // Shows the input's size beside the time, as the message makes one text longer.
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_DetectLimitInTerminalText(benchmark::State& state) { detect(state, true); }
void BM_DetectLimitInTerminalTextNoMessage(benchmark::State& state) { detect(state, false); }
BENCHMARK(BM_DetectLimitInTerminalText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectLimitInTerminalTextNoMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
