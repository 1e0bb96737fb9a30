/*
 * Times the steps behind the history search: turning transcript lines into a record, folding
 * records into a corpus, and querying that corpus. sampleRecords derives its records from the
 * index alone, so repeated runs work on the same data. The two query benches build their corpus
 * before the timed loop, while the corpus bench builds it inside, so folding counts only there.
 * The transcript bench stands apart and makes its own JSON lines.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/activity/history/history_search.hpp"
#include "core/activity/history/transcript_record.hpp"

namespace {

using namespace orvane;

// Titles and previews of the usual length, some with accents and wide forms.
std::vector<SessionRecord> sampleRecords(int n) {
    // The number of words must match the % 16 in both loops below.
    const char* words[] = {"fix", "build", "café", "checkout", "refactor", "ＡＰＩ", "tests", "naïve", "deploy",
                           "résumé", "parser", "cache", "login", "über", "migrate", "docs"};
    std::vector<SessionRecord> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The preview picks its next word by its length in bytes so far: record 0 starts with "fix
        // " (4 bytes) and goes on with word 4, "refactor".
        std::string title, preview;
        // 3 and 16 share no factor, so the eight words of a title differ. Record 0 takes words 0,
        // 3, 6, 9, 12, 15, 2 and 5, which include both "café" and "checkout".
        for (int w = 0; w < 8; ++w) title += std::string(words[(i * 7 + w * 3) % 16]) + " ";
        while (preview.size() < 260) preview += std::string(words[(i + preview.size()) % 16]) + " ";
        out.push_back(SessionRecord{
            .id = "id-" + std::to_string(i),
            .provider = SessionHistory::Provider::claude,
            .projectPath = "/home/ana/code/project-" + std::to_string(i % 40),
            .title = title,
            .firstPromptAt = dateFromSeconds(1.75e9 + i),
            .lastActivityAt = dateFromSeconds(1.75e9 + i * 60),
            .messageCount = 10,
            .approximateTokens = 1000,
            .filePath = "/home/ana/.claude/projects/p/" + std::to_string(i) + ".jsonl",
            .preview = preview,
        });
    }
    return out;
}

// Each keystroke in the history view searches the whole index.
void BM_HistorySearch(benchmark::State& state) {
    const SessionHistory::SearchCorpus corpus(sampleRecords(static_cast<int>(state.range(0))), "en_US");
    // Differs from "café" in case and accent, so a hit on that word needs both ignored.
    const HistoryQuery query{.text = "Cafe checkout", .locale = "en_US"};
    for (auto _ : state) benchmark::DoNotOptimize(SessionHistory::search(corpus, query));
}
BENCHMARK(BM_HistorySearch)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HistorySearchNoMatch(benchmark::State& state) {
    const SessionHistory::SearchCorpus corpus(sampleRecords(10000), "en_US");
    // This word occurs in no title, preview, id or path of the sample.
    const HistoryQuery query{.text = "zebra", .locale = "en_US"};
    for (auto _ : state) benchmark::DoNotOptimize(SessionHistory::search(corpus, query));
}
BENCHMARK(BM_HistorySearchNoMatch)->Unit(benchmark::kMillisecond);

// Folding happens once per reindex.
void BM_HistorySearchCorpus(benchmark::State& state) {
    const auto records = sampleRecords(10000);
    // The corpus is a temporary, so the time includes freeing it.
    for (auto _ : state) benchmark::DoNotOptimize(SessionHistory::SearchCorpus(records, "en_US"));
}
BENCHMARK(BM_HistorySearchCorpus)->Unit(benchmark::kMillisecond);

// A changed transcript: head and tail of 300 lines each.
void BM_HistoryRecordFromTranscript(benchmark::State& state) {
    std::vector<std::string> lines;
    // Even lines are prompts and odd ones replies with 600 bytes of text. In a reply the outer
    // "type" follows the message, which holds a "type" of its own.
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        if (i % 2 == 0)
            lines.push_back(R"({"type":"user","uuid":"u)" + n + R"(","timestamp":"2025-06-01T10:00:00Z","sessionId":"s","cwd":"/home/ana/shop","message":{"role":"user","content":"please fix the checkout flow number )" + n + R"("}})");
        else
            lines.push_back(R"({"parentUuid":"u)" + n + R"(","message":{"content":[{"type":"text","text":")" + std::string(600, 'x') + R"("}],"usage":{"input_tokens":10,"cache_read_input_tokens":2000,"cache_creation_input_tokens":300,"output_tokens":40}},"type":"assistant","uuid":"a)" + n + R"(","timestamp":"2025-06-01T10:00:05Z"})");
    }
    const std::string path = "/p/0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d.jsonl";
    for (auto _ : state) {
        // One vector serves as both head and tail, so a call is given 600 lines.
        benchmark::DoNotOptimize(SessionHistory::record(path, lines, lines, SessionHistory::Provider::claude,
                                                        dateFromSeconds(0), 0, std::nullopt));
    }
}
BENCHMARK(BM_HistoryRecordFromTranscript)->Unit(benchmark::kMicrosecond);

}  // namespace
