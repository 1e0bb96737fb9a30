/*
 * Checks how a scan avoids reading unchanged files again. planScan sorts the candidates into
 * entries kept from the index and jobs to read, and a Continuation carries out one job on bytes
 * fed to it in pieces. The entry that comes out has the form the next plan takes from its index,
 * so its size must be the offset just after the last complete line. Whole reads through
 * ShippedScan serve as the reference, so reading in pieces has to agree with reading at once.
 */
#include "core/report/scan_plan.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/activity/weekly/shipped_scan.hpp"

namespace orvane::ShippedService {
namespace {

constexpr double kNow = 1750000000;
// The cutoff itself is still inside the window: /edge, modified at exactly this time, gets a job,
// and /old, one second earlier, does not.
constexpr double kCutoff = kNow - kIndexWindowSeconds;

std::string readFixture(const std::string& name) {
    // Binary mode keeps the bytes as stored, because the sizes and offsets below count them.
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/weekly/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

IndexEntry entry(double mtime, std::uint64_t size) {
    // The varying parts follow from mtime and size, so equal arguments give entries that compare
    // equal.
    return IndexEntry{mtime, size, ShippedFileStats{"claude", "/p", 1, 0, 0, {{mtime - 100, mtime}}}, "01Aa"};
}

TEST(PlanScan, ReadsOnlyWhatChanged) {
    const Index index = {
        {"/same", entry(kNow - 10, 500)},
        {"/grown", entry(kNow - 10, 10000)},
        {"/touched", entry(kNow - 10, 500)},
        {"/shrunk", entry(kNow - 10, 500)},
        {"/old", entry(kCutoff - 1, 500)},
        {"/gone", entry(kNow - 10, 500)},
        {"/fifo", entry(kNow - 10, 500)},
        {"/caf\xe9", entry(kNow - 10, 500)},
    };
    const std::vector<Candidate> candidates = {
        {"/same", "claude", Attributes{kNow - 10, 500, true}},
        {"/grown", "claude", Attributes{kNow - 5, 12000, true}},
        {"/touched", "claude", Attributes{kNow - 5, 500, true}},
        {"/shrunk", "claude", Attributes{kNow - 5, 400, true}},
        {"/old", "claude", Attributes{kCutoff - 1, 500, true}},  // 42 days and 1 s
        {"/edge", "codex", Attributes{kCutoff, 100, true}},       // exactly 42 days
        {"/unreadable", "claude", std::nullopt},
        {"/fifo", "claude", Attributes{kNow - 10, 500, false}},
        {"/caf\xe9", "claude", Attributes{kNow - 10, 500, true}},
    };
    const ScanPlan plan = planScan(index, candidates, kCutoff);
    // Unchanged time and size are not enough to be kept: /old has left the window, /fifo is turned
    // away by the false in its attributes, and /gone has no candidate at all.
    EXPECT_EQ(plan.kept, (Index{{"/same", entry(kNow - 10, 500)}}));
    // Jobs follow the order of the candidates. A larger size continues: /grown starts at offset
    // 10000 with the old entry to add to. A new time with an equal or smaller size may mean
    // rewritten content, so /touched and /shrunk start at 0 with nothing carried over.
    const std::vector<ScanJob> jobs = {
        {"/grown", "claude", kNow - 5, 12000, 10000, entry(kNow - 10, 10000)},
        {"/touched", "claude", kNow - 5, 500, 0, std::nullopt},
        {"/shrunk", "claude", kNow - 5, 400, 0, std::nullopt},
        {"/edge", "codex", kCutoff, 100, 0, std::nullopt},
        // Not UTF-8: never taken from the index, so read whole each time.
        {"/caf\xe9", "claude", kNow - 10, 500, 0, std::nullopt},
    };
    EXPECT_EQ(plan.jobs, jobs);
}

IndexEntry readInPieces(const ScanJob& job, std::string_view bytes, std::size_t piece,
                        std::size_t maxLine = Continuation::defaultMaxLineBytes) {
    Continuation c(job, maxLine);
    // substr shortens the last piece by itself. A piece of 0 would keep the loop from advancing.
    for (std::size_t at = 0; at < bytes.size(); at += piece) c.feed(bytes.substr(at, piece));
    return std::move(c).finish();
}

TEST(Continuation, PiecesOfAnySizeGiveTheWholeRead) {
    for (const char* kind : {"claude", "codex"}) {
        const std::string bytes = readFixture(std::string(kind) + ".jsonl");
        const ScanJob job{"/t", kind, 7, bytes.size(), 0, std::nullopt};
        const auto whole = ShippedScan::aggregate(ShippedScan::completeLines(bytes).lines, kind, std::nullopt, std::nullopt);
        const IndexEntry want{7, bytes.size(), whole.stats, whole.lastClaudeMessageID};
        // Pieces of 1 and 7 bytes cut through lines, so the unfinished part must be held over from
        // one feed to the next. The expected size is that of the whole file, which holds as long
        // as the fixtures end in a line feed.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{333}, bytes.size()})
            EXPECT_EQ(readInPieces(job, bytes, piece), want) << kind << " in pieces of " << piece;
    }
}

TEST(Continuation, AGrownFileContinuesFromItsOffsetAndStopsAtTheLastLineFeed) {
    const std::string bytes = readFixture("claude.jsonl");
    const auto whole = ShippedScan::aggregate(ShippedScan::completeLines(bytes).lines, "claude", std::nullopt, std::nullopt);
    // The first read stops inside a line: only what a line feed ends counts.
    const std::size_t cut = bytes.size() / 2;
    const ScanJob first{"/t", "claude", 1, cut, 0, std::nullopt};
    const IndexEntry part = readInPieces(first, std::string_view(bytes).substr(0, cut), 64);
    // The middle of the fixture has to fall inside a line. A fixture whose first half ended
    // exactly at a line feed would stop the test here.
    ASSERT_LT(part.size, cut);
    EXPECT_EQ(bytes[part.size - 1], '\n');
    // The second reads [stored size, listed size) and continues.
    const ScanJob second{"/t", "claude", 2, bytes.size(), part.size, part};
    // The bytes from part.size to cut are fed a second time, since the broken line was not counted
    // in the first read.
    const IndexEntry done = readInPieces(second, std::string_view(bytes).substr(part.size), 100);
    EXPECT_EQ(done, (IndexEntry{2, bytes.size(), whole.stats, whole.lastClaudeMessageID}));
}

TEST(Continuation, ALineTooLongIsConsumedButNotCounted) {
    const std::string record = R"({"type":"user","message":{"content":"hi"},"timestamp":"2025-06-02T09:00:00Z"})";
    const std::string longLine = R"({"type":"user","message":{"content":")" + std::string(500, 'x') + "\"}}";
    const std::string bytes = longLine + "\n" + record + "\n";
    const ScanJob job{"/t", "claude", 1, bytes.size(), 0, std::nullopt};
    // The long line has 540 bytes against a limit of 200, the record fewer than 100. In pieces of
    // 16 the limit is passed midway through the line; in one piece the line arrives complete. Both
    // must count one prompt, and a size that includes the long line keeps a later read from
    // starting on it again.
    for (std::size_t piece : {std::size_t{16}, bytes.size()}) {
        const IndexEntry e = readInPieces(job, bytes, piece, 200);
        EXPECT_EQ(e.size, bytes.size());
        EXPECT_EQ(e.stats.prompts, 1) << piece;
        EXPECT_EQ(e.stats.intervals.size(), 1u);
    }
    // Invalid UTF-8 in a working folder is replaced, not kept.
    const std::string bad = "{\"cwd\":\"/home/caf\xe9\",\"type\":\"user\"}\n";
    EXPECT_EQ(readInPieces({"/t", "claude", 1, bad.size(), 0, std::nullopt}, bad, 5).stats.cwd, "/home/caf\uFFFD");
}

}  // namespace
}  // namespace orvane::ShippedService
