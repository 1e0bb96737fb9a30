#include "app/usage/cost_scan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/usage/cost_index_file.hpp"
#include "core/activity/usage/cost_index_pack.hpp"
#include "core/activity/usage/cost_line_parsers.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

namespace fs = std::filesystem;

const TimeZone kUtc = TimeZone::utc();
constexpr std::int64_t kJune1 = 20240;
constexpr double kMtime = 1750000000.25;

std::string claudeLine(std::string_view id, int input, int output = 0) {
    return R"({"type":"assistant","timestamp":"2025-06-01T10:00:00Z","cwd":"/p","message":{"id":"msg_)" +
           std::string(id) + R"(","model":"m","usage":{"input_tokens":)" + std::to_string(input) +
           R"(,"output_tokens":)" + std::to_string(output) + "}}}\n";
}

class CostScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cost-scan-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
    }
    void TearDown() override { fs::remove_all(home_); }

    // Writes (or appends) under the home folder and sets the file's time.
    std::string write(const std::string& relative, const std::string& content, double mtime = kMtime,
                      bool append = false) {
        const fs::path path = fs::path(home_) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, append ? std::ios::app | std::ios::binary : std::ios::binary) << content;
        setTime(path.string(), mtime);
        return path.string();
    }
    static void setTime(const std::string& path, double mtime) {
        const auto whole = static_cast<time_t>(mtime);
        const timespec t{whole, static_cast<long>((mtime - static_cast<double>(whole)) * 1e9)};
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    Index scanNow(Index index, double cutoff = 0) { return scan(std::move(index), kUtc, cutoff, home_); }

    std::string home_;
};

std::vector<std::string> paths(const std::vector<LogCandidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.path);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(CostScanTest, ListsClaudeAndCodexLogs) {
    const auto a = write(".claude/projects/p1/a.jsonl", "");
    const auto b = write(".claude/projects/p2/sub/b.jsonl", "");
    write(".claude/projects/p1/c.JSONL", "");
    write(".claude/projects/p1/d.json", "");
    write(".claude/projects/p1/.e.jsonl", "");
    write(".claude/projects/.hidden/f.jsonl", "");
    const auto r = write(".codex/sessions/2025/06/01/rollout.jsonl", "");
    write(".codex/sessions/.tmp/rollout.jsonl", "");

    const auto claude = claudeAndCodexLogFiles(home_ + "/.claude/projects", "claude");
    EXPECT_EQ(paths(claude), (std::vector<std::string>{a, b}));
    EXPECT_EQ(claude.front().kind, "claude");
    EXPECT_FALSE(claude.front().root);
    EXPECT_EQ(paths(claudeAndCodexLogFiles(home_ + "/.codex/sessions", "codex")), std::vector<std::string>{r});
    EXPECT_TRUE(claudeAndCodexLogFiles(home_ + "/missing", "claude").empty());
}

TEST_F(CostScanTest, ListsGeminiSessionsWithTheirProject) {
    write(".gemini/tmp/h1/.project_root", "  /home/u/proj \n");
    const auto s1 = write(".gemini/tmp/h1/chats/session-1.jsonl", "");
    write(".gemini/tmp/h1/chats/session-2.json", "");
    write(".gemini/tmp/h1/chats/notes.jsonl", "");
    write(".gemini/tmp/h1/chats/deeper/session-3.jsonl", "");
    write(".gemini/tmp/h2/.project_root", " \n\t");
    const auto s4 = write(".gemini/tmp/h2/chats/session-4.jsonl", "");
    write(".gemini/tmp/h3/session-5.jsonl", "");  // no chats folder
    // A FIFO in the marker's place, which nobody writes: not a marker, and no stall.
    const auto s6 = write(".gemini/tmp/h4/chats/session-6.jsonl", "");
    ASSERT_EQ(::mkfifo((fs::path(home_) / ".gemini/tmp/h4/.project_root").c_str(), 0600), 0);

    auto gemini = geminiLogFiles(home_);
    std::sort(gemini.begin(), gemini.end(), [](const auto& x, const auto& y) { return x.path < y.path; });
    EXPECT_EQ(gemini, (std::vector<LogCandidate>{{s1, "gemini", "/home/u/proj"}, {s4, "gemini", "h2"}, {s6, "gemini", "h4"}}));
    EXPECT_TRUE(geminiLogFiles(home_ + "/missing").empty());
}

TEST_F(CostScanTest, ReadsEachKindIntoItsEntry) {
    EXPECT_TRUE(scanNow({}).empty());

    const auto claude = write(".claude/projects/p/a.jsonl", claudeLine("A", 10, 1) + claudeLine("A", 10, 1));
    const auto codex = write(".codex/sessions/r.jsonl",
                             R"({"timestamp":"2025-06-01T10:00:00Z","payload":{"total_token_usage":{"input_tokens":)"
                             R"(50,"cached_input_tokens":20,"output_tokens":5}}})"
                             "\n");
    write(".gemini/tmp/h/.project_root", "/g");
    const auto gemini = write(".gemini/tmp/h/chats/session-1.jsonl",
                              R"({"id":"x","timestamp":"2025-06-01T10:00:00Z","type":"gemini","model":"g",)"
                              R"("tokens":{"input":7,"output":3}})"
                              "\n");
    fs::create_directories(home_ + "/.claude/projects/p/dir.jsonl");  // cannot be read: left out

    const Index index = scanNow({});
    ASSERT_EQ(index.size(), 3u);
    const IndexEntry& c = index.at(claude);
    EXPECT_EQ(c.mtime, kMtime);
    EXPECT_EQ(c.size, fs::file_size(claude));
    EXPECT_EQ(c.stats.cwd, "/p");
    EXPECT_EQ(c.stats.buckets, (Buckets{{kJune1, "m", {10, 1, 0, 0}}}));
    EXPECT_EQ(index.at(codex).stats.buckets, (Buckets{{kJune1, "unknown", {30, 5, 20, 0}}}));
    EXPECT_EQ(index.at(gemini).stats.cwd, "/g");
    EXPECT_EQ(index.at(gemini).stats.buckets, (Buckets{{kJune1, "g", {7, 3, 0, 0}}}));
}

TEST_F(CostScanTest, ReusesUnchangedAndContinuesGrownFiles) {
    const auto path = write(".claude/projects/p/a.jsonl", claudeLine("A", 10));
    Index index = scanNow({});
    // A stored record the file could not produce shows which files were read.
    index.at(path).stats.buckets.add(1, "marker", {1, 1, 1, 1});

    index = scanNow(std::move(index));
    EXPECT_TRUE(index.at(path).stats.buckets.contains(1, "marker"));  // not opened

    // Grown with a later mtime: only the new bytes are read, on top of the record.
    write(".claude/projects/p/a.jsonl", claudeLine("A", 10) + claudeLine("B", 5), kMtime + 60, true);
    index = scanNow(std::move(index));
    const IndexEntry& grown = index.at(path);
    EXPECT_EQ(grown.size, fs::file_size(path));
    EXPECT_EQ(grown.mtime, kMtime + 60);
    EXPECT_TRUE(grown.stats.buckets.contains(1, "marker"));
    // A at the start of the appended bytes repeats the last counted message.
    EXPECT_EQ(grown.stats.buckets.find(kJune1, "m"), (TokenUsage{15, 0, 0, 0}));
    EXPECT_EQ(grown.stats.lastMessageID, "B");
    EXPECT_EQ(grown.stats.title->probes, 3);  // the title scan carries on too
}

// The scan tells whether it changed anything, which decides whether the
// index file is written again. An index of many files is listed on several
// threads, which share the index: entries of files gone by, unchanged files
// and grown ones each come out as on one thread.
TEST_F(CostScanTest, TellsWhetherItChangedTheIndexOnOneThreadOrMany) {
    std::vector<std::string> logs;
    for (int p = 0; p < 8; ++p) {
        for (int f = 0; f < 3; ++f)
            logs.push_back(write(".claude/projects/p" + std::to_string(p) + "/" + std::to_string(f) + ".jsonl",
                                 claudeLine(std::to_string(p * 3 + f), 10)));
    }
    Index base = scanNow({});
    for (const auto& path : logs) base.at(path).stats.buckets.add(1, "marker", {1, 1, 1, 1});
    Index many = base;
    for (std::size_t i = 0; i < 2 * kListShare; ++i) many.emplace("/gone/" + std::to_string(i) + ".jsonl", IndexEntry{});

    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads);
        ScanOutcome again = scanForChanges(threads ? many : base, kUtc, 0, home_);
        EXPECT_EQ(again.changed, threads);  // the entries of files gone by drop out
        EXPECT_EQ(again.index.size(), logs.size());
        for (const auto& path : logs) EXPECT_TRUE(again.index.at(path).stats.buckets.contains(1, "marker")) << path;
        EXPECT_FALSE(scanForChanges(again.index, kUtc, 0, home_).changed);
    }

    write(".claude/projects/p5/1.jsonl", claudeLine("B", 5), kMtime + 60, true);
    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads);
        ScanOutcome grown = scanForChanges(threads ? many : base, kUtc, 0, home_);
        EXPECT_TRUE(grown.changed);
        EXPECT_EQ(grown.index.at(logs[16]).stats.buckets.find(kJune1, "m"), (TokenUsage{15, 0, 0, 0}));
        EXPECT_TRUE(grown.index.at(logs[16]).stats.buckets.contains(1, "marker"));
        EXPECT_TRUE(grown.index.at(logs[15]).stats.buckets.contains(1, "marker"));
    }
}

TEST_F(CostScanTest, StartsOverOnRewrittenOrShrunkFiles) {
    const auto path = write(".claude/projects/p/a.jsonl", claudeLine("A", 10) + claudeLine("B", 5));
    const Index first = scanNow({});
    const auto marked = [&] {
        Index index = first;
        index.at(path).stats.buckets.add(1, "marker", {1, 1, 1, 1});
        return index;
    };

    // Same size, another time: rewritten in place.
    setTime(path, kMtime + 1);
    Index index = scanNow(marked());
    EXPECT_EQ(index.at(path).stats.buckets, first.at(path).stats.buckets);

    // Shorter than recorded, even with the old time.
    write(".claude/projects/p/a.jsonl", claudeLine("C", 3));
    index = scanNow(marked());
    EXPECT_EQ(index.at(path).stats.buckets, (Buckets{{kJune1, "m", {3, 0, 0, 0}}}));
    EXPECT_EQ(index.at(path).size, fs::file_size(path));
}

TEST_F(CostScanTest, DropsOldDeletedAndUnlistedFiles) {
    constexpr double day = 86400;
    const auto recent = write(".claude/projects/p/recent.jsonl", claudeLine("A", 1), kMtime);
    const auto atCutoff = write(".claude/projects/p/cutoff.jsonl", claudeLine("A", 1), kMtime - 42 * day);
    const auto old = write(".claude/projects/p/old.jsonl", claudeLine("A", 1), kMtime - 43 * day);
    const auto gone = write(".claude/projects/p/gone.jsonl", claudeLine("A", 1), kMtime);
    const double cutoff = kMtime - 42 * day;

    Index index = scanNow(scanNow({}), cutoff);  // the old file drops out of a full index
    EXPECT_TRUE(index.contains(recent) && index.contains(atCutoff) && index.contains(gone));
    EXPECT_FALSE(index.contains(old));

    fs::remove(gone);
    index["/nowhere/x.jsonl"] = index.at(recent);
    index = scanNow(std::move(index), cutoff);
    EXPECT_EQ(index.size(), 2u);
    EXPECT_FALSE(index.contains(gone));

    // Appended to after it dropped out: read whole again.
    write(".claude/projects/p/old.jsonl", claudeLine("B", 2), kMtime, true);
    index = scanNow(std::move(index), cutoff);
    EXPECT_EQ(index.at(old).stats.buckets.find(kJune1, "m"), (TokenUsage{3, 0, 0, 0}));
}

// A last line still being written is left for the next scan, which then
// reads it whole.
TEST_F(CostScanTest, LeavesAnUnfinishedLastLine) {
    const std::string line = claudeLine("B", 5);
    const std::string first = claudeLine("A", 10);
    const auto path = write(".claude/projects/p/a.jsonl", first + line.substr(0, 40));
    Index index = scanNow({});
    EXPECT_EQ(index.at(path).size, first.size());
    EXPECT_EQ(index.at(path).stats.buckets.find(kJune1, "m"), (TokenUsage{10, 0, 0, 0}));

    // Nothing changed: only the unfinished piece is looked at again.
    index = scanNow(std::move(index));
    EXPECT_EQ(index.at(path).size, first.size());

    write(".claude/projects/p/a.jsonl", line.substr(40), kMtime + 1, true);
    index = scanNow(std::move(index));
    EXPECT_EQ(index.at(path).size, fs::file_size(path));
    EXPECT_EQ(index.at(path).stats.buckets.find(kJune1, "m"), (TokenUsage{15, 0, 0, 0}));

    // No line feed at all: nothing consumed yet.
    const auto bare = write(".codex/sessions/r.jsonl", R"({"timestamp":"2025-06-01T10:00:00Z")");
    EXPECT_EQ(scanNow({}).at(bare).size, 0u);
}

// Bytes written after the listing belong to the next scan.
TEST_F(CostScanTest, ReadsNoFurtherThanTheListedSize) {
    const std::string first = claudeLine("A", 10);
    const auto path = write(".claude/projects/p/a.jsonl", first + claudeLine("B", 5));
    EXPECT_EQ(readLogFile(path, 0, first.size()), first);
    EXPECT_EQ(readLogFile(path, 3, 8), first.substr(3, 5));
    EXPECT_EQ(readLogFile(path, first.size(), 1 << 20), claudeLine("B", 5));  // shorter than the limit
    EXPECT_FALSE(readLogFile(home_ + "/missing.jsonl", 0, 10));

    // As listed before the second line was written.
    const std::vector<ScanJob> jobs = {{path, "claude", kMtime, first.size(), 0, std::nullopt}};
    ScanCollector collector;
    scanFile(0, jobs, kUtc, collector);
    Index index = collector.snapshot();
    EXPECT_EQ(index.at(path).size, first.size());

    index = scanNow(std::move(index));
    EXPECT_EQ(index.at(path).stats.buckets.find(kJune1, "m"), (TokenUsage{15, 0, 0, 0}));
}

TEST_F(CostScanTest, ReadsManyFilesInParallel) {
    // Enough bytes that the reads are shared among threads.
    const std::string padding =
        R"({"type":"user","message":{"role":"user","content":")" + std::string(24 << 10, 'x') + "\"}}\n";
    Index expected;
    for (int i = 0; i < 300; ++i) {
        const auto path = write(".claude/projects/p" + std::to_string(i % 7) + "/" + std::to_string(i) + ".jsonl",
                                padding + claudeLine("A", i) + claudeLine("B", 1));
        expected[path] = {kMtime, fs::file_size(path), {}};
    }
    const Index index = scanNow({});
    ASSERT_EQ(index.size(), expected.size());
    for (const auto& [path, entry] : index) {
        ASSERT_TRUE(expected.contains(path)) << path;
        const int i = std::stoi(fs::path(path).stem().string());
        EXPECT_EQ(entry.size, expected.at(path).size);
        EXPECT_EQ(entry.stats.buckets.find(kJune1, "m").value().input, i + 1) << path;
    }
}

// The peak resident size since the last reset, in bytes (0 where the
// kernel does not tell).
std::size_t peakResidentBytesSinceReset(bool reset) {
    if (reset) std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Lines across window edges and far beyond the window come out as parsing
// the whole text at once gives, a title prompt and broken UTF-8 included.
TEST_F(CostScanTest, ReadsThroughWindowsAsTheWholeTextReads) {
    std::string text = R"({"type":"user","message":{"role":"user","content":"Fix the parser"},"cwd":"/p"})" "\n";
    for (const std::size_t filler : {10u, 300000u, (1u << 20) - 120, 1u << 20, 3u << 20, 7u}) {
        std::string line = claudeLine("M" + std::to_string(filler), static_cast<int>(filler % 1000) + 1, 3);
        // Four-byte characters at every offset, so that window edges cut some.
        std::string pad;
        while (pad.size() < filler) pad += pad.size() % 3 ? "\xF0\x9F\x98\x80" : "a";
        if (filler == 7u) pad += "\xE2\x82";  // cut short: repaired
        line.insert(line.find(R"("model")"), R"("text":")" + pad + R"(",)");
        text += line;
    }
    const auto path = write(".claude/projects/p/a.jsonl", text + claudeLine("Z", 1).substr(0, 20));

    std::vector<std::string_view> lines;
    const std::string repaired = text::repairUtf8(text);
    for (std::size_t at = 0; at < repaired.size();) {
        const auto end = repaired.find('\n', at);
        lines.push_back(std::string_view(repaired).substr(at, end - at));
        at = end + 1;
    }
    const IndexEntry entry = scanNow({}).at(path);
    EXPECT_EQ(entry.size, text.size());
    EXPECT_EQ(entry.stats, parseLines(lines, "claude", std::nullopt, kUtc));
    ASSERT_TRUE(entry.stats.title && entry.stats.title->firstPrompt);
    EXPECT_EQ(entry.stats.buckets.find(kJune1, "m").value().output, 18);
}

// A line too long to hold is searched in its ends, as any long line is.
TEST_F(CostScanTest, KeepsOnlyTheEndsOfAGiantLine) {
    std::string line = claudeLine("G", 40, 2);
    line.insert(line.find(R"("usage")"), R"("text":")" + std::string(40u << 20, 'x') + R"(",)");
    const auto path = write(".claude/projects/p/a.jsonl", line + claudeLine("H", 2));
    const IndexEntry entry = scanNow({}).at(path);
    EXPECT_EQ(entry.size, fs::file_size(path));
    EXPECT_EQ(entry.stats.buckets.find(kJune1, "m"), (TokenUsage{42, 2, 0, 0}));
}

// A sparse file of some gigabytes: read through in bounded memory, its
// lines on either side of the hole counted.
TEST_F(CostScanTest, ReadsAHugeFileInBoundedMemory) {
    constexpr off_t kHole = off_t{4} << 30;
    const auto path = write(".claude/projects/p/huge.jsonl", claudeLine("A", 10));
    ASSERT_EQ(::truncate(path.c_str(), kHole), 0);
    write(".claude/projects/p/huge.jsonl", "\n" + claudeLine("B", 5), kMtime, true);

    const std::size_t before = peakResidentBytesSinceReset(true);
    const IndexEntry entry = scanNow({}).at(path);
    const std::size_t peak = peakResidentBytesSinceReset(false);
    EXPECT_EQ(entry.size, fs::file_size(path));
    EXPECT_EQ(entry.stats.buckets.find(kJune1, "m"), (TokenUsage{15, 0, 0, 0}));
    if (before > 0) {
        EXPECT_LT(peak, before + (256u << 20));
    }
}

TEST(CostScanMerge, ScannedEntriesWin) {
    const auto entry = [](std::uint64_t size) { return IndexEntry{1, size, FileUsage{"claude"}}; };
    EXPECT_EQ(mergeScanned({{"/a", entry(1)}, {"/b", entry(1)}}, {{"/b", entry(2)}}),
              (Index{{"/a", entry(1)}, {"/b", entry(2)}}));
    EXPECT_EQ(mergeScanned({{"/b", entry(1)}}, {{"/a", entry(2)}, {"/b", entry(2)}}),
              (Index{{"/a", entry(2)}, {"/b", entry(2)}}));
}

// Of a path stored twice the later entry wins, whichever side holds more.
TEST(CostScanMerge, CollectorKeepsTheLaterEntry) {
    const auto entry = [](std::uint64_t size) { return IndexEntry{1, size, FileUsage{"claude"}}; };
    ScanCollector collector;
    collector.store("/a", entry(1));
    collector.storeAll({{"/a", entry(2)}, {"/b", entry(2)}});
    collector.storeAll({{"/b", entry(3)}});
    collector.store("/c", entry(3));
    EXPECT_EQ(collector.snapshot(), (Index{{"/a", entry(2)}, {"/b", entry(3)}, {"/c", entry(3)}}));
    EXPECT_TRUE(collector.snapshot().empty());
}

// An index of several parts, which are read side by side, reads back whole.
TEST_F(CostScanTest, IndexFileOfManyPartsReadsWhole) {
    Index many;
    for (std::size_t i = 0; i < 2 * kPackShare + 1; ++i) {
        FileUsage usage{i % 2 == 0 ? "claude" : "codex", "/w/" + std::to_string(i % 5)};
        usage.buckets.add(20240 + static_cast<std::int64_t>(i % 3), "m", {static_cast<std::int64_t>(i), 0, 0, 0});
        many.emplace("/l/" + std::to_string(i % 7) + "/" + std::to_string(i) + ".jsonl",
                     IndexEntry{static_cast<double>(i) + 0.5, i, usage});
    }
    const fs::path file = fs::path(home_) / "data" / CostIndexFile::fileName;
    ASSERT_TRUE(CostIndexFile::write(file, many));
    EXPECT_EQ(CostIndexFile::read(file), many);
}

TEST_F(CostScanTest, IndexFileRoundTripsPrivately) {
    write(".claude/projects/p/a.jsonl", claudeLine("A", 10));
    const Index index = scanNow({});
    const fs::path file = fs::path(home_) / "data/Orvane" / CostIndexFile::fileName;
    const fs::path previous = file.parent_path() / CostIndexFile::previousFileName;
    const std::string previousText = R"({"/a":{"mtime":1,"size":1,"stats":{"kind":"claude","buckets":{}}}})";

    EXPECT_TRUE(CostIndexFile::read(file).empty());  // missing
    ASSERT_TRUE(CostIndexFile::write(file, index));
    EXPECT_EQ(CostIndexFile::read(file), index);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The file of the format before is never read, and goes once the new one is written.
    fs::remove(file);
    std::ofstream(previous) << previousText;
    EXPECT_TRUE(CostIndexFile::read(file).empty());
    ASSERT_TRUE(CostIndexFile::write(file, index));
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(CostIndexFile::read(file), index);

    const std::string whole(std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {});
    ASSERT_FALSE(whole.empty());
    std::string flipped = whole;
    flipped.back() = static_cast<char>(flipped.back() ^ 1);
    for (const std::string& bad : {previousText, whole.substr(0, whole.size() - 1), flipped, std::string()}) {
        std::ofstream(file, std::ios::trunc | std::ios::binary) << bad;
        EXPECT_TRUE(CostIndexFile::read(file).empty()) << bad;  // the format before, cut short, damaged, empty
    }
    // A FIFO in its place, which nobody writes: no index, and no stall.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_TRUE(CostIndexFile::read(file).empty());
}

}  // namespace
}  // namespace orvane::CostService
