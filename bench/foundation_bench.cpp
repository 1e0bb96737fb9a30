/*
 * Times two small text helpers: parsing a timestamp and taking the last 16,384 characters of a
 * long line. The suffix runs on mixed and on pure ASCII text at several lengths, so that a cost
 * growing with the line would show.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/text.hpp"

namespace {

void BM_ParseTimestamp(benchmark::State& state) {
    // The text goes on after the Z, as it does inside a JSON line.
    const std::string text = "2025-06-01T14:03:27.512Z\",\"type\":\"assistant\"";
    for (auto _ : state) benchmark::DoNotOptimize(orvane::SessionHistory::parseTimestamp(text));
}
BENCHMARK(BM_ParseTimestamp);

// A 16,384-character suffix must not depend on the length of the line.
void BM_CharacterSuffix(benchmark::State& state) {
    std::string line;
    // Thirteen bytes for nine visible characters: one takes three bytes, and another is an e
    // followed by a combining accent.
    const std::string piece = "word \xE6\xBC\xA2 e\xCC\x81 ";
    while (line.size() < static_cast<std::size_t>(state.range(0))) line += piece;
    for (auto _ : state) benchmark::DoNotOptimize(orvane::text::characterSuffix(line, 16384));
}
BENCHMARK(BM_CharacterSuffix)->Arg(100 * 1024)->Arg(300 * 1024)->Arg(3000 * 1024);

void BM_CharacterSuffixAscii(benchmark::State& state) {
    std::string line(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(orvane::text::characterSuffix(line, 16384));
}
BENCHMARK(BM_CharacterSuffixAscii)->Arg(300 * 1024)->Arg(3000 * 1024);

}  // namespace
