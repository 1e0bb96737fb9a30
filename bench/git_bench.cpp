/*
 * Measures the parsing of a large git diff and the tokenizing of source code, both as many short
 * lines and as one very long line. The inputs are built before the timed loops, so only the parser
 * and the tokenizer are measured.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/git/code_highlight.hpp"
#include "core/git/unified_diff.hpp"

namespace {

// About 20 MB of git diff: 2,000 files of a few hunks each, one of them a
// lockfile rewritten in a single 50,000-line hunk.
std::string largeDiff() {
    std::string out;
    out.reserve(21u << 20);
    // The first character of each string is the diff marker: a space for context, a minus for a
    // deletion, a plus for an addition.
    const std::string body[] = {
        "     const auto status = verdict(phase, silentFor); // keep the phase first",
        "-    if (session.isAgent() && silentFor > threshold) return SessionStatus::idle;",
        "+    if (session.isAgent() && silentFor >= threshold) return SessionStatus::idle;",
        "     for (const DiffFile& file : files) total += file.additions + file.deletions;",
        "+    // Coalesce updates to one per frame: agents retitle several times a second.",
    };
    for (int f = 0; f < 2000; ++f) {
        const std::string path = "src/module" + std::to_string(f % 37) + "/file_" + std::to_string(f) + ".cpp";
        out += "diff --git a/" + path + " b/" + path + "\nindex 83db48f..bf269f4 100644\n--- a/" + path + "\n+++ b/" + path + "\n";
        if (f == 1000) {
            // The 25,000 deletions or additions plus the 25,000 context lines below make the
            // 50,000 lines that the header gives for each side.
            out += "@@ -1,50000 +1,50000 @@\n";
            for (int i = 0; i < 25000; ++i) {
                out += "-    \"node_modules/pkg-" + std::to_string(i) + "\": { \"version\": \"1.2." + std::to_string(i % 97) + "\" },\n";
                out += "+    \"node_modules/pkg-" + std::to_string(i) + "\": { \"version\": \"1.3." + std::to_string(i % 89) + "\" },\n";
            }
            for (int i = 0; i < 25000; ++i) out += "     \"node_modules/dep-" + std::to_string(i) + "\": { \"dev\": true },\n";
            // The lockfile already has its single hunk, so the ordinary ones are skipped.
            continue;
        }
        // Files with an odd number get four hunks and the others five.
        for (int h = 0; h < (f % 2 ? 4 : 5); ++h) {
            out += "@@ -" + std::to_string(h * 40 + 1) + ",20 +" + std::to_string(h * 40 + 1) + ",20 @@ void Session::tick()\n";
            // 20 old and 20 new lines: context, one deletion and one addition per group of five.
            for (int i = 0; i < 20; ++i) out += body[i % 5] + "\n";
            out += "-";
            // Drops the context marker from the line, since the minus or plus written just before
            // takes its place.
            out += std::string_view(body[3]).substr(1);
            out += "\n+";
            out += std::string_view(body[3]).substr(1);
            out += "\n";
        }
    }
    return out;
}

void BM_UnifiedDiffParse20MB(benchmark::State& state) {
    const std::string text = largeDiff();
    std::size_t files = 0;
    for (auto _ : state) {
        // The parsed files are destroyed at the end of each round, so freeing them is part of the
        // measured time.
        auto parsed = orvane::UnifiedDiff::parse(text);
        files = parsed.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.SetLabel(std::to_string(text.size() / 1000000) + " MB, " + std::to_string(files) + " files");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UnifiedDiffParse20MB)->Unit(benchmark::kMillisecond);

// Ten lines with comments, strings, numbers and an empty line; the benchmark below goes through
// them 1,000 times per round to reach its 10,000 lines.
const std::string sourceLines[] = {
    "    func tick(now: Date) async throws -> SessionStatus {",
    "        guard let reading = try await telemetry.poll(at: now) else { return .ready }",
    "        let silentFor = now.timeIntervalSince(lastOutput) // seconds since output",
    "        if silentFor > 6.0 && reading.phase == .awaitingApproval {",
    "            return SessionStatus.waiting(request: reading.pendingTool?.name ?? \"tool\")",
    "        }",
    "        self.contextUsed = Double(reading.tokens) / 200_000.0 * 100",
    "        /* older readers kept the model here */ model = reading.model",
    "    }",
    "",
};

void BM_TokenizeSourceLines(benchmark::State& state) {
    constexpr int lineCount = 10000;
    for (auto _ : state) {
        // Adding up the token counts gives one value that depends on every call, so the compiler
        // cannot drop the work.
        std::size_t tokens = 0;
        for (int i = 0; i < lineCount; ++i)
            tokens += orvane::CodeHighlight::tokenize(sourceLines[i % std::size(sourceLines)], orvane::CodeLanguage::swift).size();
        benchmark::DoNotOptimize(tokens);
    }
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_TokenizeSourceLines)->Unit(benchmark::kMillisecond);

void BM_TokenizeLongLine(benchmark::State& state) {
    // A minified bundle: one line of 100,000 characters.
    std::string line;
    const std::string piece = "var a=function(b,c){return b.map(function(d){return d*2+c.k})};if(x!==\"q\"){y(1.5)}";
    while (line.size() < 100000) line += piece;
    // Whole pieces overshoot the target, so the line is trimmed to the exact length the label
    // states.
    line.resize(100000);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::CodeHighlight::tokenize(line, orvane::CodeLanguage::javascript));
    state.SetLabel("100,000 characters");
}
BENCHMARK(BM_TokenizeLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
